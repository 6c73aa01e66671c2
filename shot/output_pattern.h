// Output file names: the file name's last run of '#' stands for the frame number,
// zero-padded to as many digits as there are '#', or one "%04d" ("%d": no padding)
// as in printf. Folders' names are taken as they are.
#pragma once

#include <string>

namespace vshot {

struct OutputPattern {
    std::string before, after;
    int digits = 0;  // 0: the name has no frame number
};

// False (with `error`) when the file name holds two printf placeholders, or one and a run of '#'.
bool parseOutputPattern(const std::string& text, OutputPattern& pattern, std::string& error);
std::string outputName(const OutputPattern& pattern, int frame);

}  // namespace vshot
