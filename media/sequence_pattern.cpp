/*
 * Splits a file name around its frame-number placeholder and later joins the parts again with a
 * number. The parser scans only what follows the last folder separator, and refuses names where
 * the number's place is ambiguous. A name without a placeholder gives a pattern whose file name is
 * the same for every number.
 */
#include "media/sequence_pattern.h"

#include <cctype>

namespace vmedia {

namespace {

struct Placeholder {
    size_t start = std::string::npos, length = 0;
    int digits = 0;
};

// The placeholder starting at `i`, if any: "%d", "%Nd", "%0Nd" or a run of '#'.
bool placeholderAt(const std::string& s, size_t i, Placeholder& p) {
    if (s[i] == '#') {
        size_t end = i;
        while (end < s.size() && s[end] == '#') ++end;
        p = Placeholder{i, end - i, int(end - i)};
        return true;
    }
    if (s[i] != '%') return false;
    size_t j = i + 1;
    // At most three digits are read, so the width stays within 999: "%04d" gives 4, "%d" gives 0,
    // and "%1234d" is left as plain text.
    int width = 0;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])) && j - i < 4) width = width * 10 + (s[j++] - '0');
    if (j < s.size() && s[j] == 'd') {
        p = Placeholder{i, j + 1 - i, width};
        return true;
    }
    return false;
}

// Where the file name starts: a '#' or "%d" in a folder's name is part of it.
size_t fileNameStart(const std::string& name) {
#ifdef _WIN32
    const size_t slash = name.find_last_of("/\\");
#else
    const size_t slash = name.rfind('/');
#endif
    return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

bool parseSequencePattern(const std::string& name, SequencePattern& pattern, std::string& error) {
    Placeholder hashes, printfStyle;
    for (size_t i = fileNameStart(name); i < name.size(); ++i) {
        Placeholder p;
        if (!placeholderAt(name, i, p)) continue;
        if (name[i] == '#') {
            hashes = p;  // the last run is the number; earlier ones are part of the name
        } else if (printfStyle.start != std::string::npos) {
            error = "\"" + name + "\" has more than one frame-number placeholder; use one %04d or ####";
            return false;
        } else {
            printfStyle = p;
        }
        // Together with the loop's ++i this steps over the whole placeholder. Otherwise "####"
        // would be found again as "###", "##" and "#", and end up one digit wide.
        i += p.length - 1;
    }
    if (hashes.start != std::string::npos && printfStyle.start != std::string::npos) {
        error = "\"" + name + "\" has both a %d and a run of # for the frame number; use one %04d or ####";
        return false;
    }
    // At most one of the two is set by now.
    const Placeholder found = hashes.start != std::string::npos ? hashes : printfStyle;
    if (found.start == std::string::npos) {
        pattern = SequencePattern{name, "", 0, false};
        return true;
    }
    // "shot_####.png" becomes "shot_", ".png" and 4 digits.
    pattern = SequencePattern{name.substr(0, found.start), name.substr(found.start + found.length), found.digits, true};
    return true;
}

std::string sequenceFileName(const SequencePattern& pattern, long long number) {
    if (!pattern.sequence) return pattern.before;
    std::string digits = std::to_string(number < 0 ? -number : number);
    // The sign is not counted in the width: with 4 digits, 7 gives "0007", -7 gives "-0007" and
    // 12345 stays whole.
    if (int(digits.size()) < pattern.digits) digits.insert(0, size_t(pattern.digits) - digits.size(), '0');
    return pattern.before + (number < 0 ? "-" : "") + digits + pattern.after;
}

}  // namespace vmedia
