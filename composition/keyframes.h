// A value over time: one key (a constant) or keys at increasing frame times,
// held before the first and after the last key. Between two keys the value moves
// along a straight line, holds, or eases: a cubic Bezier in time and value per
// segment, shaped at each end by the key's side there (influence and speed), as a
// compositing host's temporal ease does.
#pragma once

#include <array>
#include <vector>

namespace vshot {

using Value = std::array<double, 3>;  // a number uses [0]; vectors and colours all three

constexpr double kDefaultInfluence = 1.0 / 3.0;

// One side of a key: how the value arrives at it (`in`) or leaves it (`out`).
struct KeySide {
    // The straight line's own speed with a third of the segment as influence; a
    // segment linear at both ends is the straight line itself.
    bool linear = true;
    double influence = kDefaultInfluence;  // fraction of the segment's duration, more than 0, at most 1
    // Value units per frame along the segment: every component moves at its share
    // of the straight line to the other key, so a position keeps to that line.
    double speed = 0;
};

KeySide easedSide(double influence = kDefaultInfluence, double speed = 0);

struct Key {
    double frame;
    Value value;
    KeySide in{}, out{};
    bool hold = false;  // the value holds until the next key
};

struct Track {
    std::vector<Key> keys;  // at least one, times strictly increasing
    bool hold = false;      // every key's value holds until the next key
};

Track constantTrack(const Value& value);
Track constantTrack(double value);
Value valueAt(const Track& track, double frame);
double numberAt(const Track& track, double frame);
bool isConstant(const Track& track);

}  // namespace vshot
