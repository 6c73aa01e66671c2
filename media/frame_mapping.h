// Which frame of a video shows at a composition time, and frame rates as exact
// fractions.
#pragma once

namespace vmedia {

struct Rate {
    int num = 0;
    int den = 1;
    double value() const { return double(num) / double(den); }
};

// The frame of footage whose first frame sits at `startSeconds` in the
// composition, shown at composition time `seconds`: the last frame whose
// presentation time is at or before `seconds - startSeconds`. Negative before the
// first frame. A composition time that lands on a frame's time within rounding
// shows that frame.
long long videoFrameAt(double seconds, double startSeconds, Rate fileRate);

// The exact fraction of a frame rate given as a number: the NTSC rates
// 23.976, 29.97, 47.952, 59.94 and 119.88 as n x 1000 / 1001, others as written.
Rate rateFromNumber(double framesPerSecond);

}  // namespace vmedia
