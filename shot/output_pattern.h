// Output file names: one run of '#' in the name stands for the frame number,
// zero-padded to as many digits as there are '#', or one "%04d" ("%d": no padding)
// as in printf.
#pragma once

#include <string>

namespace vshot {

struct OutputPattern {
    std::string before, after;
    int digits = 0;  // 0: the name has no frame number
};

// False (with `error`) when the name holds more than one frame-number placeholder.
bool parseOutputPattern(const std::string& text, OutputPattern& pattern, std::string& error);
std::string outputName(const OutputPattern& pattern, int frame);

}  // namespace vshot
