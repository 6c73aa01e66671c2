// Where each visible cell ends up in space: the random spread with its animated
// phase, scale about the layer's centre, the anchor point, the driver
// displacement and the rotations mixed from rotation, twist, wrap and driver.
#pragma once

#include <cstddef>

#include "hostapi/effect_api.h"
#include "params/effect_settings.h"
#include "scene/point_grid.h"
#include "scene/random.h"

namespace vx {

// Everything a pass fixes before the first point: settings copied out once so
// the per-cell code reads a small local record.
struct PointTransform {
    float kx, ky, kz;           // scale factors
    float sx, sy;               // host downsample factors
    float fullWidth, fullHeight;  // the layer in full-resolution pixels
    float phaseFraction;        // fractional part of "Spread Phase"
    bool spreadFromCenter;
    float spreadX, spreadY, spreadZ;
    float anchorX, anchorY, anchorZ;
    float rotationX, rotationY, rotationZ;
    float twistX, twistY, twistZ;
    float wrapX, wrapY, wrapZ;
    float driverToX, driverToY, driverToZ;
    float driverToXRotation, driverToYRotation, driverToZRotation;

    // Without any spread amount every offset is zero whatever the draws, and
    // nothing after the sampling reads the stream (the copies reseed it), so
    // the pass makes no draws at all.
    bool spreadActive;
    // Without twist, wrap or driven rotation every cell turns by the same
    // angles, worked out once.
    bool anglesVary;
    float fixedCos[3], fixedSin[3];
};

// A host ratio (downsample factor, pixel aspect) as num / den; 1 when either
// part is 0.
float rationalScaleFactor(const PF_RationalScale& scale);

// Scale factors, seeding with 12020, the phase offsets of every grid cell and
// the phase advance of the stream.
PointTransform preparePointTransform(const EffectSettings& settings, float sx, float sy, A_long outputWidth,
                                     A_long outputHeight, PointGrid& grid, RandomGenerator& random);

// One axis of the spread: five draws, the curve at the cell's offset `phaseOffset`.
float spreadOffset(RandomGenerator& random, float phaseFraction, float phaseOffset, float amount,
                   bool fromCenter);

// Writes posX/posY/posZ of cell i, sampled at source pixel (x, y).
void transformPoint(const PointTransform& transform, RandomGenerator& random, PointGrid& grid, std::size_t i,
                    A_long x, A_long y);

}  // namespace vx
