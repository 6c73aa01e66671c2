/*
 * Turns one value into a single shell word, bare when every character is harmless and in single
 * quotes otherwise.
 */
#include "farm/shell_quote.h"

namespace vfarm {

std::string shellQuoted(const std::string& text) {
    // Empty text needs quotes too: left bare, the word would vanish.
    bool plain = !text.empty();
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        std::string("_./:,+-").find(c) != std::string::npos;
        if (!ok) plain = false;
    }
    if (plain) return text;
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace vfarm
