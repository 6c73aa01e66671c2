// The frames a render covers: "A", "A-B" or "A-BxSTEP", inclusive, inside the
// composition's frames 0 .. frameCount - 1.
#pragma once

#include <string>
#include <vector>

namespace vshot {

struct FrameRangeResult {
    std::vector<int> frames;
    std::string error;  // empty when the range is good
};

// Frames whose start lies before `durationFrames`.
int frameCount(double durationFrames);
FrameRangeResult parseFrameRange(const std::string& text, int frameCount);
std::vector<int> allFrames(int frameCount);

}  // namespace vshot
