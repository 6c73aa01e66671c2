// A value over time: one key (a constant) or keys at increasing frame times,
// interpolated linearly or held, and held before the first and after the last key.
#pragma once

#include <array>
#include <vector>

namespace vshot {

using Value = std::array<double, 3>;  // a number uses [0]; vectors and colours all three

struct Key {
    double frame;
    Value value;
};

struct Track {
    std::vector<Key> keys;  // at least one, times strictly increasing
    bool hold = false;      // each key's value holds until the next key
};

Track constantTrack(const Value& value);
Track constantTrack(double value);
Value valueAt(const Track& track, double frame);
double numberAt(const Track& track, double frame);
bool isConstant(const Track& track);

}  // namespace vshot
