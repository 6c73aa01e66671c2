#include "shot/output_pattern.h"

#include "media/sequence_pattern.h"

namespace vshot {

bool parseOutputPattern(const std::string& text, OutputPattern& pattern, std::string& error) {
    vmedia::SequencePattern parsed;
    if (!vmedia::parseSequencePattern(text, parsed, error)) {
        error = "output \"" + text + "\": only one run of # may stand for the frame number, or one %04d";
        return false;
    }
    // "%d" pads to no width, which is one digit.
    pattern = parsed.sequence ? OutputPattern{parsed.before, parsed.after, parsed.digits > 0 ? parsed.digits : 1}
                              : OutputPattern{text, "", 0};
    return true;
}

std::string outputName(const OutputPattern& pattern, int frame) {
    if (pattern.digits == 0) return pattern.before;
    std::string number = std::to_string(frame);
    if (int(number.size()) < pattern.digits) number.insert(0, size_t(pattern.digits) - number.size(), '0');
    return pattern.before + number + pattern.after;
}

}  // namespace vshot
