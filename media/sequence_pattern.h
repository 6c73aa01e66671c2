// Image-sequence file names: one "%04d" or "%d", or the last run of '#', in the
// file name (not its folders) stands for the frame number; "####" and "%04d" are
// four digits exactly (more only when the number needs them), "%d" unpadded.
#pragma once

#include <string>

namespace vmedia {

struct SequencePattern {
    std::string before, after;
    int digits = 0;         // zero-padding width; 0 pads nothing
    bool sequence = false;  // false: a still image, the name as it stands
};

// False (with `error`) for a file name with two printf placeholders, or one and
// a run of '#'.
bool parseSequencePattern(const std::string& name, SequencePattern& pattern, std::string& error);
std::string sequenceFileName(const SequencePattern& pattern, long long number);

}  // namespace vmedia
