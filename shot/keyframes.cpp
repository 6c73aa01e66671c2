/*
 * Evaluates a track at a frame by finding the two keys around it and holding or blending their
 * values.
 */
#include "shot/keyframes.h"

#include <algorithm>

namespace vshot {

Track constantTrack(const Value& value) { return Track{{Key{0.0, value}}, false}; }

Track constantTrack(double value) { return constantTrack(Value{value, 0.0, 0.0}); }

bool isConstant(const Track& track) { return track.keys.size() == 1; }

Value valueAt(const Track& track, double frame) {
    const std::vector<Key>& keys = track.keys;
    // These two returns guarantee a key on each side of the frame for the search below.
    if (frame <= keys.front().frame) return keys.front().value;
    if (frame >= keys.back().frame) return keys.back().value;
    // First key strictly after `frame`; the one before it starts the segment.
    auto next = std::upper_bound(keys.begin(), keys.end(), frame,
                                 [](double f, const Key& k) { return f < k.frame; });
    const Key& a = *(next - 1);
    const Key& b = *next;
    if (track.hold) return a.value;
    // Strictly increasing times keep the divisor above zero. Between 0 at frame 10 and 100 at
    // frame 20, frame 15 gives t = 0.5 and the value 50.
    const double t = (frame - a.frame) / (b.frame - a.frame);
    Value v{};
    for (size_t i = 0; i < v.size(); ++i) v[i] = a.value[i] + (b.value[i] - a.value[i]) * t;
    return v;
}

double numberAt(const Track& track, double frame) { return valueAt(track, frame)[0]; }

}  // namespace vshot
