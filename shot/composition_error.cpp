/*
 * Formats the pieces of composition error messages; a line of 0 means no position is known and
 * leaves it out.
 */
#include "shot/composition_error.h"

#include <cstdio>

namespace vshot {

std::string problemText(const std::string& file, TextPosition at, const std::string& path, const std::string& what) {
    std::string text = file;
    if (at.line > 0) text += ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
    text += ": ";
    if (!path.empty()) text += path + ": ";
    return text + what;
}

std::string numberText(double value) {
    char buffer[64];
    // Ten significant digits hide binary rounding: 0.1 + 0.2 prints as 0.3.
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return buffer;
}

}  // namespace vshot
