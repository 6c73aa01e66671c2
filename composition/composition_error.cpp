/*
 * Builds the texts of messages about composition files, with one common prefix of file, position
 * and path, and a short form for numbers.
 */
#include "composition/composition_error.h"

#include <cstdio>

namespace vshot {

std::string problemText(const std::string& file, TextPosition at, const std::string& path, const std::string& what) {
    std::string text = file;
    if (at.line > 0) text += ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
    text += ": ";
    if (!path.empty()) text += path + ": ";
    return text + what;
}

std::string malformedJsonText(const std::string& text, const std::string& file, size_t byte, const std::string& what) {
    std::string reason = what;
    const size_t at = reason.find("parse error");
    if (at != std::string::npos) {
        const size_t colon = reason.find(": ", at);
        if (colon != std::string::npos) reason = reason.substr(colon + 2);
    }
    std::string oneLine;
    // Line breaks quoted from the text are spelled out, so the message stays on one line.
    for (char c : reason) oneLine += c == '\n' ? std::string("\\n") : std::string(1, c);
    // Byte 1 is offset 0; byte 0 also maps to 0, where subtracting would wrap the unsigned value
    // round.
    return problemText(file, positionOfOffset(text, byte > 0 ? byte - 1 : 0), "", "malformed JSON: " + oneLine);
}

std::string numberText(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return buffer;
}

}  // namespace vshot
