// The frames a render covers: "A", "A-B" or "A-BxSTEP", inclusive, inside the
// composition's frames 0 .. frameCount - 1. A and B are frame numbers ("12" or
// "12f") or times in seconds ("2s", "4.5s": the frame whose span holds the time).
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
// `frameRate` 0: times in seconds are refused. A refusal names the range as `field`
// (the option on the command line, the field on a page).
FrameRangeResult parseFrameRange(const std::string& text, int frameCount, double frameRate = 0,
                                 const std::string& field = "--frames");
std::vector<int> allFrames(int frameCount);

}  // namespace vshot
