// The effect's own random generator: the same sequence on every platform for a
// given seed, integers 0 to 32767.
#pragma once

#include <cstdint>

namespace vx {

struct RandomGenerator {
    uint32_t state = 1;

    void seed(uint32_t s) { state = s; }
    int next() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
    // One draw in [0, 1], both ends possible.
    float draw() { return static_cast<float>(next()) / 32767.0f; }
};

}  // namespace vx
