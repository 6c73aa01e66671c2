#include "media/frame_mapping.h"

#include <cmath>
#include <initializer_list>

namespace vmedia {

long long videoFrameAt(double seconds, double startSeconds, Rate fileRate) {
    // Composition times are frame numbers over a rate, so a time meant to fall on
    // a video frame comes a hair short of it in floating point.
    constexpr double kTolerance = 1e-6;  // of a frame
    return (long long)std::floor((seconds - startSeconds) * fileRate.value() + kTolerance);
}

Rate rateFromNumber(double fps) {
    for (int whole : {24, 30, 48, 60, 120}) {
        const double ntsc = whole * 1000.0 / 1001.0;
        if (std::fabs(fps - ntsc) < 0.0015) return Rate{whole * 1000, 1001};
    }
    // The smallest denominator that writes the rate exactly (25, 12.5, 7.2 ...).
    for (int den = 1; den <= 1000; ++den) {
        const double num = fps * den;
        if (std::fabs(num - std::round(num)) < 1e-6 * den) return Rate{int(std::lround(num)), den};
    }
    return Rate{int(std::lround(fps * 1000000)), 1000000};
}

}  // namespace vmedia
