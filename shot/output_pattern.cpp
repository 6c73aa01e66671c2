/*
 * Splits an output name into the text around its frame number and builds one frame's name from
 * those parts, leaving the parsing and formatting to vmedia's sequence patterns.
 */
#include "shot/output_pattern.h"

#include "media/sequence_pattern.h"

namespace vshot {

bool parseOutputPattern(const std::string& text, OutputPattern& pattern, std::string& error) {
    vmedia::SequencePattern parsed;
    if (!vmedia::parseSequencePattern(text, parsed, error)) {
        error = "output \"" + text + "\": the file name's last run of # stands for the frame number, or one %04d; "
                "not both, nor two %d";
        return false;
    }
    // "%d" pads to no width, which is one digit.
    pattern = parsed.sequence ? OutputPattern{parsed.before, parsed.after, parsed.digits > 0 ? parsed.digits : 1}
                              : OutputPattern{text, "", 0};
    return true;
}

// Zero digits marks a name without a number, which is why parseOutputPattern must not leave the 0
// of an unpadded %d in place.
std::string outputName(const OutputPattern& pattern, int frame) {
    return vmedia::sequenceFileName({pattern.before, pattern.after, pattern.digits, pattern.digits > 0}, frame);
}

}  // namespace vshot
