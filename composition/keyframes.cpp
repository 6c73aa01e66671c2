#include "composition/keyframes.h"

#include <algorithm>
#include <cmath>

namespace vshot {

namespace {

double bezier(double p0, double p1, double p2, double p3, double u) {
    const double v = 1 - u;
    return v * v * v * p0 + 3 * v * v * u * p1 + 3 * v * u * u * p2 + u * u * u * p3;
}

// The curve parameter at which the time curve 0, p1, p2, 1 reaches `x`. With both
// inner points inside [0, 1] the curve never turns back, so halving finds it.
double parameterAtTime(double p1, double p2, double x) {
    double lo = 0, hi = 1;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        if (bezier(0, p1, p2, 1, mid) < x) lo = mid;
        else hi = mid;
    }
    return (lo + hi) / 2;
}

Value easedValue(const Key& a, const Key& b, double frame) {
    const double duration = b.frame - a.frame;
    const double outInfluence = a.out.linear ? kDefaultInfluence : a.out.influence;
    const double inInfluence = b.in.linear ? kDefaultInfluence : b.in.influence;
    const double u = parameterAtTime(outInfluence, 1 - inInfluence, (frame - a.frame) / duration);

    double length = 0;
    for (size_t i = 0; i < a.value.size(); ++i) length += (b.value[i] - a.value[i]) * (b.value[i] - a.value[i]);
    length = std::sqrt(length);
    Value v{};
    for (size_t i = 0; i < v.size(); ++i) {
        const double change = b.value[i] - a.value[i];
        const double share = length > 0 ? change / length : 0;
        const double outSpeed = a.out.linear ? change / duration : a.out.speed * share;
        const double inSpeed = b.in.linear ? change / duration : b.in.speed * share;
        // Offsets from the first key, so that a component that does not change stays exact.
        v[i] = a.value[i] + bezier(0, outSpeed * outInfluence * duration, change - inSpeed * inInfluence * duration,
                                   change, u);
    }
    return v;
}

}  // namespace

KeySide easedSide(double influence, double speed) { return KeySide{false, influence, speed}; }

Track constantTrack(const Value& value) { return Track{{Key{0.0, value}}, false}; }

Track constantTrack(double value) { return constantTrack(Value{value, 0.0, 0.0}); }

bool isConstant(const Track& track) { return track.keys.size() == 1; }

Value valueAt(const Track& track, double frame) {
    const std::vector<Key>& keys = track.keys;
    if (frame <= keys.front().frame) return keys.front().value;
    if (frame >= keys.back().frame) return keys.back().value;
    // First key strictly after `frame`; the one before it starts the segment.
    auto next = std::upper_bound(keys.begin(), keys.end(), frame,
                                 [](double f, const Key& k) { return f < k.frame; });
    const Key& a = *(next - 1);
    const Key& b = *next;
    if (track.hold || a.hold) return a.value;
    if (!a.out.linear || !b.in.linear) return easedValue(a, b, frame);
    const double t = (frame - a.frame) / (b.frame - a.frame);
    Value v{};
    for (size_t i = 0; i < v.size(); ++i) v[i] = a.value[i] + (b.value[i] - a.value[i]) * t;
    return v;
}

double numberAt(const Track& track, double frame) { return valueAt(track, frame)[0]; }

}  // namespace vshot
