// Image-sequence file names: one "%04d", "%d" or "####" in the name stands for the
// frame number ("####" and "%04d" pad to four digits).
#pragma once

#include <string>

namespace vmedia {

struct SequencePattern {
    std::string before, after;
    int digits = 0;         // zero-padding width; 0 pads nothing
    bool sequence = false;  // false: a still image, the name as it stands
};

// False (with `error`) for a name with more than one frame-number placeholder.
bool parseSequencePattern(const std::string& name, SequencePattern& pattern, std::string& error);
std::string sequenceFileName(const SequencePattern& pattern, long long number);

}  // namespace vmedia
