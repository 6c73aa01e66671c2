// The sampling loop of a pass: colour and opacity of every sampled cell, and
// the position of every visible one.
#pragma once

#include <cstdint>

#include "hostapi/effect_api.h"
#include "scene/point_grid.h"
#include "scene/point_transform.h"
#include "scene/random.h"

namespace vx {

// The pixels a pass samples: a checked-out layer or the output world.
struct SourcePixels {
    const uint8_t* data = nullptr;  // alpha, red, green, blue per pixel
    A_long rowbytes = 0;
    A_long width = 0;
    A_long height = 0;
};

constexpr float kVisibleOpacity = 0.001f;

inline bool cellVisible(const PointGrid& grid, std::size_t i) { return grid.opacity[i] > kVisibleOpacity; }

// Samples rows 0, stepY, ... below height − stepY and, in each, columns 0,
// stepX, ... below width − stepX; sets sampledColumns and sampledRows.
void sampleLayer(const SourcePixels& source, A_long stepX, A_long stepY, float brightness,
                 const PointTransform& transform, RandomGenerator& random, PointGrid& grid);

}  // namespace vx
