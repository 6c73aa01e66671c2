/*
 * Places grid cells in space in two steps: a preparation that fixes all per-pass values and fills
 * the phase offsets, then one call per cell that writes its position. Both share one random
 * stream, which the preparation seeds and advances, so it must run first. With spread active each
 * cell takes its draws from wherever the stream stands, so the order in which cells are visited
 * decides which scatter they get.
 */
#include "scene/point_transform.h"

#include <cmath>
#include <cstdint>

namespace vx {

namespace {

constexpr uint32_t kSpreadSeed = 12020;
constexpr float kRadiansPerDegree = 0.017453292f;

struct Turn {
    float cosine, sine;
};

// Sine and cosine in double precision, kept as floats.
Turn turnBy(float degrees) {
    // The product is formed in float and only then widened. Fixed and per-cell angles both come
    // through here, so equal degrees give equal turns.
    const double radians = static_cast<double>(degrees * kRadiansPerDegree);
    return {static_cast<float>(std::cos(radians)), static_cast<float>(std::sin(radians))};
}

}  // namespace

float rationalScaleFactor(const PF_RationalScale& scale) {
    if (scale.num == 0 || scale.den == 0) return 1.0f;
    return static_cast<float>(scale.num) / static_cast<float>(scale.den);
}

PointTransform preparePointTransform(const EffectSettings& settings, float sx, float sy, A_long outputWidth,
                                     A_long outputHeight, PointGrid& grid, RandomGenerator& random) {
    PointTransform t{};
    // A slider at 0 keeps the size, 20 doubles it, -10 halves it and -20 flattens the axis to
    // nothing.
    t.kx = (settings.scaleX + 20.0f) / 20.0f;
    t.ky = (settings.scaleY + 20.0f) / 20.0f;
    t.kz = (settings.scaleZ + 20.0f) / 20.0f;

    t.spreadActive = settings.spreadX != 0.0f || settings.spreadY != 0.0f || settings.spreadZ != 0.0f;
    random.seed(kSpreadSeed);
    const std::size_t offsets =
        3 * static_cast<std::size_t>(grid.gridColumns) * static_cast<std::size_t>(grid.gridRows);
    float* phaseOffsets = grid.phaseOffsets;
    if (t.spreadActive) {
        // Covers the whole grid, visible or not, so a cell's offsets depend on its index and not
        // on which other cells are visible.
        for (std::size_t k = 0; k < offsets; ++k) phaseOffsets[k] = random.draw();
    }

    const float phase = settings.spreadPhase;
    t.phaseFraction = phase - std::trunc(phase);
    // Each whole unit of phase moves the stream by one draw, so the curve of
    // phase n + 1 starts where that of phase n ended.
    if (t.spreadActive) {
        // Phase 2 skips two draws and phase 2.5 skips three; spreadOffset steps back by one draw
        // for cells that have not yet reached the new curve.
        for (int64_t c = 0; static_cast<float>(c) < phase; ++c) random.next();
    }

    t.sx = sx;
    t.sy = sy;
    // Back to full-resolution pixels: 960 wide at a factor of 0.5 is 1920, so sliders in pixels
    // mean the same at reduced resolution.
    t.fullWidth = static_cast<float>(outputWidth) / sx;
    t.fullHeight = static_cast<float>(outputHeight) / sy;
    t.spreadFromCenter = settings.spreadFromCenter != 0;
    t.spreadX = settings.spreadX;
    t.spreadY = settings.spreadY;
    t.spreadZ = settings.spreadZ;
    t.anchorX = settings.anchorX;
    t.anchorY = settings.anchorY;
    t.anchorZ = settings.anchorZ;
    t.rotationX = settings.rotationX;
    t.rotationY = settings.rotationY;
    t.rotationZ = settings.rotationZ;
    t.twistX = settings.twistX;
    t.twistY = settings.twistY;
    t.twistZ = settings.twistZ;
    t.wrapX = settings.wrapX;
    t.wrapY = settings.wrapY;
    t.wrapZ = settings.wrapZ;
    t.driverToX = settings.applyDriverToX;
    t.driverToY = settings.applyDriverToY;
    t.driverToZ = settings.applyDriverToZ;
    t.driverToXRotation = settings.applyDriverToXRotation;
    t.driverToYRotation = settings.applyDriverToYRotation;
    t.driverToZRotation = settings.applyDriverToZRotation;

    t.anglesVary = t.twistX != 0.0f || t.twistY != 0.0f || t.twistZ != 0.0f || t.wrapX != 0.0f ||
                   t.wrapY != 0.0f || t.wrapZ != 0.0f || t.driverToXRotation != 0.0f ||
                   t.driverToYRotation != 0.0f || t.driverToZRotation != 0.0f;
    const float fixedAngles[3] = {t.rotationX, t.rotationY, t.rotationZ};
    for (int axis = 0; axis < 3; ++axis) {
        const Turn turn = turnBy(fixedAngles[axis]);
        t.fixedCos[axis] = turn.cosine;
        t.fixedSin[axis] = turn.sine;
    }
    return t;
}

float spreadOffset(RandomGenerator& random, float phaseFraction, float phaseOffset, float amount,
                   bool fromCenter) {
    // All five are drawn whichever branch follows, so an axis moves the stream by a fixed amount.
    float p0 = random.draw();
    float p1 = random.draw();
    float p2 = random.draw();
    float p3 = random.draw();
    float p4 = random.draw();

    float t;
    // With fraction 0.5, an offset of 0.3 gives t = 0.2 on the new curve, while 0.7 gives t = 0.8
    // on the previous one. At fraction 0 the stream has not yet moved on, so no shift is needed.
    if (phaseFraction == 0.0f) {
        t = 1.0f - phaseOffset;
    } else if (phaseFraction > phaseOffset) {
        t = phaseFraction - phaseOffset;
    } else {
        // Past its own offset the cell is still on the previous curve.
        t = 1.0f + phaseFraction - phaseOffset;
        p4 = p3;
        p3 = p2;
        p2 = p1;
        p1 = p0;
    }

    const float q = (p2 - p1) * (p2 - p1) + (4.0f * p3 - 12.0f * p2 + 8.0f * p1) * (p3 - p2);
    float slope = std::sqrt(std::fabs(q));
    // The root is taken of the absolute value and the sign put back, so a negative q gives a
    // downward slope instead of NaN.
    if (q < 0.0f) slope = -slope;
    const float a = 2.0f * (p4 - p3 - slope);
    // Runs from p3 at t = 0 to p4 at t = 1, which is what joins successive curves. It can
    // overshoot: p1 = p2 = 0 and p3 = p4 = 1 give slope 2, a = -4 and v = 1.5 at t = 0.5.
    const float v = p3 + slope * t + 0.5f * a * t * t;
    // Centred, the sign of the amount is dropped: v = 0.75 with amount -40 gives 10, otherwise
    // -30.
    return fromCenter ? std::fabs(amount) * (v - 0.5f) : v * amount;
}

void transformPoint(const PointTransform& t, RandomGenerator& random, PointGrid& grid, std::size_t i, A_long x,
                    A_long y) {
    float ox = 0.0f, oy = 0.0f, oz = 0.0f;
    if (t.spreadActive) {
        const float* o = grid.phaseOffsets + 3 * i;
        ox = spreadOffset(random, t.phaseFraction, o[0], t.spreadX, t.spreadFromCenter);
        oy = spreadOffset(random, t.phaseFraction, o[1], t.spreadY, t.spreadFromCenter);
        oz = spreadOffset(random, t.phaseFraction, o[2], t.spreadZ, t.spreadFromCenter);
    }

    const float d = grid.driver[i];
    const float xf = static_cast<float>(x) / t.sx;
    const float yf = static_cast<float>(y) / t.sy;

    // Scales about the layer's centre: at width 100, kx = 2 and anchor 0, x = 50 stays at 50 while
    // x = 0 goes to -50. Spread and driver are added afterwards, so the X and Y scales do not
    // enlarge them.
    const float x0 = xf * t.kx - t.anchorX - (t.kx - 1.0f) / 2.0f * t.fullWidth + ox + d * t.driverToX;
    const float y0 = yf * t.ky - t.anchorY - (t.ky - 1.0f) / 2.0f * t.fullHeight + oy + d * t.driverToY;
    const float z0 = -t.anchorZ + oz + d * t.driverToZ;

    // Distance from the anchor as a fraction of the layer, so twist and wrap add nothing at the
    // anchor and their full angle one layer width or height away.
    const float u = (xf - t.anchorX) / t.fullWidth;
    const float v = (yf - t.anchorY) / t.fullHeight;

    Turn rx{t.fixedCos[0], t.fixedSin[0]}, ry{t.fixedCos[1], t.fixedSin[1]}, rz{t.fixedCos[2], t.fixedSin[2]};
    if (t.anglesVary) {
        rx = turnBy(t.twistX * u + t.wrapX * v + t.rotationX + d * t.driverToXRotation);
        ry = turnBy(t.twistY * v + t.wrapY * u + t.rotationY + d * t.driverToYRotation);
        rz = turnBy(t.twistZ * u + t.wrapZ * v + t.rotationZ + d * t.driverToZRotation);
    }
    // Turns about X, then Y, then Z, each fed by the result of the one before; another order would
    // give another orientation.
    const float y1 = y0 * rx.cosine - z0 * rx.sine;
    const float z1 = y0 * rx.sine + z0 * rx.cosine;

    const float x1 = x0 * ry.cosine + z1 * ry.sine;
    const float z2 = -x0 * ry.sine + z1 * ry.cosine;

    const float x2 = x1 * rz.cosine - y1 * rz.sine;
    const float y2 = x1 * rz.sine + y1 * rz.cosine;

    grid.posX[i] = x2;
    grid.posY[i] = y2;
    // Depth is scaled after the turns, so it also stretches the depth a flat layer gains by being
    // tilted.
    grid.posZ[i] = z2 * t.kz;
}

}  // namespace vx
