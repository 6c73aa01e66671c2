#include "composition/frame_time.h"

#include <cmath>

namespace vshot {

namespace {
// Seconds of a frame boundary seldom come back as exact products; this absorbs the
// rounding of n / rate * rate without moving any real sub-frame time.
constexpr double kBoundaryTolerance = 1e-9;
}  // namespace

double framesAt(double seconds, double frameRate) { return seconds * frameRate; }

double secondsAt(double frames, double frameRate) { return frames / frameRate; }

double compositionSeconds(double hostSeconds, double frameRate) {
    return frameRate > 0 ? hostSeconds * (double(std::lround(frameRate * 100.0)) / 100.0) / frameRate : hostSeconds;
}

A_long hostTimeOfFrame(int frame) { return A_long(frame) * kUnitsPerFrame; }

long long sequenceFrameAt(double seconds, double frameRate, long long firstFrame) {
    return footageFrameAt(seconds, frameRate, 0) + firstFrame;
}

long long footageFrameAt(double seconds, double frameRate, double startFrame) {
    return static_cast<long long>(std::floor(seconds * frameRate - startFrame + kBoundaryTolerance));
}

}  // namespace vshot
