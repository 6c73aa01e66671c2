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
    int width = 0;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])) && j - i < 4) width = width * 10 + (s[j++] - '0');
    if (j < s.size() && s[j] == 'd') {
        p = Placeholder{i, j + 1 - i, width};
        return true;
    }
    return false;
}

}  // namespace

bool parseSequencePattern(const std::string& name, SequencePattern& pattern, std::string& error) {
    Placeholder found;
    for (size_t i = 0; i < name.size(); ++i) {
        Placeholder p;
        if (!placeholderAt(name, i, p)) continue;
        if (found.start != std::string::npos) {
            error = "\"" + name + "\" has more than one frame-number placeholder; use one %04d or ####";
            return false;
        }
        found = p;
        i += p.length - 1;
    }
    if (found.start == std::string::npos) {
        pattern = SequencePattern{name, "", 0, false};
        return true;
    }
    pattern = SequencePattern{name.substr(0, found.start), name.substr(found.start + found.length), found.digits, true};
    return true;
}

std::string sequenceFileName(const SequencePattern& pattern, long long number) {
    if (!pattern.sequence) return pattern.before;
    std::string digits = std::to_string(number < 0 ? -number : number);
    if (int(digits.size()) < pattern.digits) digits.insert(0, size_t(pattern.digits) - digits.size(), '0');
    return pattern.before + (number < 0 ? "-" : "") + digits + pattern.after;
}

}  // namespace vmedia
