#include "shot/output_pattern.h"

namespace vshot {

bool parseOutputPattern(const std::string& text, OutputPattern& pattern, std::string& error) {
    const size_t start = text.find('#');
    if (start == std::string::npos) {
        pattern = OutputPattern{text, "", 0};
        return true;
    }
    const size_t end = text.find_first_not_of('#', start);
    const size_t stop = end == std::string::npos ? text.size() : end;
    if (text.find('#', stop) != std::string::npos) {
        error = "output \"" + text + "\": only one run of # may stand for the frame number";
        return false;
    }
    pattern = OutputPattern{text.substr(0, start), text.substr(stop), int(stop - start)};
    return true;
}

std::string outputName(const OutputPattern& pattern, int frame) {
    if (pattern.digits == 0) return pattern.before;
    std::string number = std::to_string(frame);
    if (int(number.size()) < pattern.digits) number.insert(0, size_t(pattern.digits) - number.size(), '0');
    return pattern.before + number + pattern.after;
}

}  // namespace vshot
