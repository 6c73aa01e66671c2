// Point positions: defaults, scale, anchor, twist, the spread and its phase, and
// the sampling loop that feeds them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "params/effect_settings.h"
#include "scene/point_grid.h"
#include "scene/point_transform.h"
#include "scene/random.h"
#include "scene/sample_layer.h"

using namespace vx;

namespace {

// A PointGrid over memory of its own.
struct OwnedGrid {
    std::vector<float> cells;
    PointGrid grid;
    // Twelve floats a cell, 0 at first. The sampling tests count on that to recognise cells that
    // were not written.
    OwnedGrid(A_long columns, A_long rows) : cells(static_cast<size_t>(columns) * rows * 12, 0.0f) {
        const size_t n = static_cast<size_t>(columns) * rows;
        float* base = cells.data();
        grid = PointGrid{base,         base + n,     base + 2 * n, base + 3 * n, base + 4 * n, base + 5 * n,
                         base + 6 * n, base + 7 * n, base + 8 * n, base + 11 * n, columns, rows, 0, 0};
    }
};

struct Position {
    float x, y, z;
};

// Runs one pixel through the transform in a grid of a single cell. The pixel (x, y) is passed
// apart from the cell index 0, so it need not lie inside the grid. The preparation comes first
// because transformPoint() works from its result and from the generator it leaves behind.
Position transformed(const EffectSettings& s, float sx, float sy, A_long w, A_long h, A_long x, A_long y) {
    OwnedGrid cells(1, 1);
    RandomGenerator random;
    const PointTransform t = preparePointTransform(s, sx, sy, w, h, cells.grid, random);
    transformPoint(t, random, cells.grid, 0, x, y);
    return {cells.grid.posX[0], cells.grid.posY[0], cells.grid.posZ[0]};
}

std::vector<int> drawsFrom12020(size_t count) {
    RandomGenerator random;
    random.seed(12020);
    std::vector<int> values(count);
    for (int& v : values) v = random.next();
    return values;
}

// The pixel is brought to full resolution before the anchor is subtracted: at scale 0.5, pixel 100
// with anchor 310 lands at 100 / 0.5 - 310 = -110.
TEST(PointTransform, DefaultsPlaceThePointRelativeToTheAnchor) {
    const struct {
        float sx, sy, anchorX, anchorY, anchorZ;
        A_long x, y;
    } cases[] = {
        {1.0f, 1.0f, 310.0f, 240.0f, 0.0f, 0, 0},
        {1.0f, 1.0f, 310.0f, 240.0f, 0.0f, 400, 17},
        {0.5f, 0.5f, 310.0f, 240.0f, 0.0f, 100, 60},  // half resolution: source 100 is pixel 200
        {1.0f / 3.0f, 0.5f, 5.0f, -7.0f, 12.0f, 33, 21},
    };
    for (const auto& c : cases) {
        EffectSettings s;
        s.anchorX = c.anchorX;
        s.anchorY = c.anchorY;
        s.anchorZ = c.anchorZ;
        s.spreadFromCenter = 1;
        const Position p = transformed(s, c.sx, c.sy, 360, 240, c.x, c.y);
        EXPECT_NEAR(p.x, c.x / c.sx - c.anchorX, 1e-3) << c.x;
        EXPECT_NEAR(p.y, c.y / c.sy - c.anchorY, 1e-3) << c.y;
        EXPECT_NEAR(p.z, -c.anchorZ, 1e-4);
    }
}

// Positions are divided by this factor, so a 0 above must not become a factor of 0, nor a 0 below
// a division by it.
TEST(PointTransform, HostRatiosWithAZeroPartCountAsOne) {
    const struct {
        A_long num;
        A_u_long den;
        float factor;
    } cases[] = {{1, 1, 1.0f}, {1, 2, 0.5f}, {1, 3, 1.0f / 3.0f}, {2, 3, 2.0f / 3.0f}, {0, 1, 1.0f}, {1, 0, 1.0f},
                 {0, 0, 1.0f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(rationalScaleFactor(PF_RationalScale{c.num, c.den}), c.factor) << c.num << "/" << c.den;
    }
}

// At -20 each pixel falls onto the centre line, 200 / 2 - 30 = 70 from the anchor; at 20 its
// distance from the centre doubles, so x = 150 goes from 50 to 100.
TEST(PointTransform, XScaleStretchesAboutTheCentreLine) {
    const A_long w = 200, h = 100;
    EffectSettings s;
    s.anchorX = 30.0f;
    for (A_long x : {0, 50, 100, 199}) {
        s.scaleX = -20.0f;
        EXPECT_NEAR(transformed(s, 1, 1, w, h, x, 10).x, w / 2.0f - s.anchorX, 1e-3) << x;
        s.scaleX = 20.0f;
        const float fromCentre = transformed(s, 1, 1, w, h, x, 10).x + s.anchorX - w / 2.0f;
        EXPECT_NEAR(fromCentre, 2.0f * (x - w / 2.0f), 1e-3) << x;
    }
}

TEST(PointTransform, ACellAtTheAnchorStaysAtTheOrigin) {
    // Rotations of any kind turn about the anchor; X and Y scale work about the
    // layer's centre, so with them the anchor sits at the centre here.
    const struct {
        float rotX, rotY, rotZ, twistX, twistY, wrapZ, scaleX, scaleY, scaleZ, anchorX, anchorY;
    } cases[] = {
        {30, 0, 0, 0, 0, 0, 0, 0, 0, 40, 10},
        {10, 20, 30, 0, 0, 0, 0, 0, 50, 70, 20},
        {0, 0, 0, 360, 90, 45, 0, 0, 0, 12, 34},
        {45, 45, 45, 100, 100, 100, 37, -11, 5, 100, 50},
    };
    for (const auto& c : cases) {
        EffectSettings s;
        s.rotationX = c.rotX, s.rotationY = c.rotY, s.rotationZ = c.rotZ;
        s.twistX = c.twistX, s.twistY = c.twistY, s.wrapZ = c.wrapZ;
        s.scaleX = c.scaleX, s.scaleY = c.scaleY, s.scaleZ = c.scaleZ;
        s.anchorX = c.anchorX, s.anchorY = c.anchorY;
        const Position p =
            transformed(s, 1, 1, 200, 100, static_cast<A_long>(c.anchorX), static_cast<A_long>(c.anchorY));
        EXPECT_NEAR(p.x, 0.0f, 1e-3);
        EXPECT_NEAR(p.y, 0.0f, 1e-3);
        EXPECT_NEAR(p.z, 0.0f, 1e-3);
    }
}

// The angle is 360 x u with u = x / 200. At x = 50 it is 90 degrees, which carries (y, z) from
// (10, 0) to (0, 10). x = 200 is one past the last pixel, taken because u reaches 1 there.
TEST(PointTransform, XTwistOf360TurnsTheRightEdgeOnceAboutX) {
    const A_long w = 200, h = 100;
    EffectSettings s;
    s.twistX = 360.0f;  // anchor at the left edge: u runs from 0 to 1 across the layer
    const struct {
        A_long x;
        float y, z;
    } cases[] = {{0, 10, 0}, {50, 0, 10}, {100, -10, 0}, {150, 0, -10}, {200, 10, 0}};
    for (const auto& c : cases) {
        const Position p = transformed(s, 1, 1, w, h, c.x, 10);
        EXPECT_NEAR(p.x, c.x, 1e-3) << c.x;
        EXPECT_NEAR(p.y, c.y, 1e-3) << c.x;
        EXPECT_NEAR(p.z, c.z, 1e-3) << c.x;
    }
}

TEST(Spread, CurveRunsFromTheFourthToTheFifthDraw) {
    // Six draws, since the sixth, d[5], is what the generator must give after the five an axis
    // uses. Indices count from 0, so draw(3) is the fourth.
    const std::vector<int> d = drawsFrom12020(6);
    auto draw = [&](int k) { return d[k] / 32767.0f; };
    const struct {
        float phaseFraction, offset;
        int drawAtValue;  // which of the five draws the curve reaches
    } cases[] = {
        {0.0f, 1.0f, 3},  // phase 0: t = 1 - o = 0, the start of the curve
        {0.0f, 0.0f, 4},  // t = 1, its end
        {0.3f, 0.3f, 3},  // not past its offset: the previous curve, t = 1, ends at the old fourth draw
        {0.8f, 0.3f, -1},
    };
    for (const auto& c : cases) {
        RandomGenerator random;
        random.seed(12020);
        const float v = spreadOffset(random, c.phaseFraction, c.offset, 1.0f, false);
        // -1 marks a case between the two ends, t = 0.8 - 0.3 = 0.5, for which only the number of
        // draws is checked.
        if (c.drawAtValue >= 0) {
            EXPECT_NEAR(v, draw(c.drawAtValue), 1e-6) << c.phaseFraction << " " << c.offset;
        }
        // The count is the same on both sides of the offset; otherwise the later axes and cells
        // would read shifted draws and jump.
        EXPECT_EQ(random.next(), d[5]) << "five draws per axis";
    }
    // Centred: the same curve about zero, scaled by the amount's size.
    RandomGenerator a, b;
    // Equal seeds give both calls the same draws, so they differ only by the centring. With the
    // fourth draw at 332 / 32767 = 0.0101 the centred value is 40 x (0.0101 - 0.5) = -19.6 and the
    // other -40 x 0.0101 = -0.41.
    a.seed(12020);
    b.seed(12020);
    EXPECT_NEAR(spreadOffset(a, 0.0f, 1.0f, -40.0f, true), 40.0f * (draw(3) - 0.5f), 1e-4);
    EXPECT_NEAR(spreadOffset(b, 0.0f, 1.0f, -40.0f, false), -40.0f * draw(3), 1e-4);
}

// The number discarded is the phase rounded up, so 2 discards two and 2.25 three. It comes after
// the three offsets of each cell have been drawn, which is why those match whatever the phase.
TEST(Spread, PhaseAdvanceDiscardsOneDrawPerStartedUnit) {
    const struct {
        float phase;
        int discarded;
    } cases[] = {{0.0f, 0}, {0.5f, 1}, {1.0f, 1}, {2.0f, 2}, {2.25f, 3}, {7.999f, 8}};
    const A_long columns = 4, rows = 3;
    const size_t offsets = 3 * columns * rows;
    const std::vector<int> d = drawsFrom12020(offsets + 10);
    for (const auto& c : cases) {
        OwnedGrid cells(columns, rows);
        EffectSettings s;
        s.spreadPhase = c.phase;
        s.spreadZ = 1.0f;
        RandomGenerator random;
        preparePointTransform(s, 1, 1, 100, 100, cells.grid, random);
        for (size_t k = 0; k < offsets; ++k) ASSERT_FLOAT_EQ(cells.grid.phaseOffsets[k], d[k] / 32767.0f);
        EXPECT_EQ(random.next(), d[offsets + c.discarded]) << c.phase;
    }
}

// Positions of `count` visible cells at a spread phase, sampled in order.
std::vector<Position> spreadPositions(const EffectSettings& base, float phase, int count) {
    EffectSettings s = base;
    s.spreadPhase = phase;
    OwnedGrid cells(count, 1);
    RandomGenerator random;
    const PointTransform t = preparePointTransform(s, 1, 1, 100, 100, cells.grid, random);
    std::vector<Position> out;
    for (int i = 0; i < count; ++i) {
        // The cells must be taken in rising order, as each one consumes draws from the shared
        // generator.
        transformPoint(t, random, cells.grid, i, i, 0);
        out.push_back({cells.grid.posX[i], cells.grid.posY[i], cells.grid.posZ[i]});
    }
    return out;
}

TEST(Spread, AnimatedPhaseMovesEveryPointContinuouslyThroughWholeNumbers) {
    EffectSettings s;
    s.spreadFromCenter = 1;
    s.spreadX = s.spreadY = s.spreadZ = 100.0f;
    const int count = 40;
    std::vector<Position> previous = spreadPositions(s, 1.9f, count);
    // The limit of 2 checked below follows from the steps: 10 amounts of 100 per unit of phase,
    // over 0.001, make about 1. A point that switched to an unrelated curve could jump by tens.
    float largestStep = 0.0f;
    for (int k = 1; k <= 200; ++k) {
        // Computed from k rather than added up, so rounding does not pile up. The range 1.9 to 2.1
        // crosses 2, where the number of discarded draws goes from two to three and the curve must
        // carry on without a break.
        const float phase = 1.9f + k * 0.001f;
        const std::vector<Position> now = spreadPositions(s, phase, count);
        for (int i = 0; i < count; ++i) {
            largestStep = std::max({largestStep, std::fabs(now[i].x - previous[i].x),
                                    std::fabs(now[i].y - previous[i].y), std::fabs(now[i].z - previous[i].z)});
        }
        previous = now;
    }
    // The curve's slope stays within about 10 amounts per unit of phase.
    EXPECT_LT(largestStep, 2.0f);
    // And the points do move.
    const std::vector<Position> start = spreadPositions(s, 1.9f, count);
    const std::vector<Position> end = spreadPositions(s, 2.1f, count);
    // Without this check a spread that stood still would also pass the step limit.
    float moved = 0.0f;
    for (int i = 0; i < count; ++i) moved = std::max(moved, std::fabs(end[i].x - start[i].x));
    EXPECT_GT(moved, 5.0f);
}

// Centred, the amount counts by its size alone, so -100 gives the offsets of 100. Otherwise the
// sign counts and the offsets are mirrored about the pixel.
TEST(Spread, MirrorRulesOfSpreadFromCenter) {
    EffectSettings s;
    s.spreadPhase = 3.4f;
    const int count = 12;
    for (int fromCenter : {1, 0}) {
        s.spreadFromCenter = fromCenter;
        s.spreadX = 100.0f;
        const std::vector<Position> positive = spreadPositions(s, s.spreadPhase, count);
        s.spreadX = -100.0f;
        const std::vector<Position> negative = spreadPositions(s, s.spreadPhase, count);
        for (int i = 0; i < count; ++i) {
            const float offsetPositive = positive[i].x - i;
            const float offsetNegative = negative[i].x - i;
            if (fromCenter) {
                EXPECT_FLOAT_EQ(offsetNegative, offsetPositive) << i;
            } else {
                EXPECT_NEAR(offsetNegative, -offsetPositive, 1e-4) << i;
            }
        }
    }
}

// An X amount of 0 must still use up its draws; if that axis were skipped, Y would read other
// draws as soon as X is switched on.
TEST(Spread, EveryVisibleCellDrawsForAllThreeAxes) {
    EffectSettings s;
    s.spreadFromCenter = 1;
    s.spreadY = 50.0f;
    s.spreadX = 0.0f;
    const std::vector<Position> without = spreadPositions(s, 1.5f, 10);
    s.spreadX = 80.0f;
    const std::vector<Position> with = spreadPositions(s, 1.5f, 10);
    for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(with[i].y, without[i].y) << i;
}

// Source pixels in the host's order, `rowPixels` a row.
struct Source {
    std::vector<PF_Pixel> pixels;
    A_long width, height;
    Source(A_long w, A_long h, PF_Pixel fill) : pixels(static_cast<size_t>(w) * h, fill), width(w), height(h) {}
    PF_Pixel& at(A_long x, A_long y) { return pixels[static_cast<size_t>(y) * width + x]; }
    SourcePixels view() const {
        // The view borrows the vector, so the Source must outlive it. Rows follow each other
        // without padding, at four bytes a pixel.
        return {reinterpret_cast<const uint8_t*>(pixels.data()), width * 4, width, height};
    }
};

TEST(Sampling, CellsTakeColourAndOpacityOfTheirPixel) {
    Source source(100, 50, PF_Pixel{255, 1, 2, 3});
    source.at(0, 0) = PF_Pixel{200, 10, 20, 30};
    source.at(10, 5) = PF_Pixel{100, 40, 50, 60};
    source.at(90, 45) = PF_Pixel{255, 99, 99, 99};  // last row and column are never sampled
    GridGeometry geometry;
    ASSERT_TRUE(gridGeometryFor(100, 50, 10, 5, geometry));
    OwnedGrid cells(geometry.gridColumns, geometry.gridRows);
    EffectSettings s;
    RandomGenerator random;
    const PointTransform t = preparePointTransform(s, 1, 1, 100, 50, cells.grid, random);
    // The 50 is an opacity in percent: alpha 200 becomes 200 x 0.5 / 255 = 0.39. Sampling steps of
    // 10 and 5 put pixel (10, 5) in cell 1 x 11 + 1 = 12.
    sampleLayer(source.view(), 10, 5, 50.0f, t, random, cells.grid);

    const PointGrid& g = cells.grid;
    EXPECT_EQ(g.sampledColumns, 9);
    EXPECT_EQ(g.sampledRows, 9);
    const struct {
        size_t i;
        float blue, green, red, opacity;
    } cases[] = {
        {0, 30, 20, 10, 200 * 0.5f},
        {12, 60, 50, 40, 100 * 0.5f},  // pixel (10, 5): grid column 1, row 1
        {13, 3, 2, 1, 255 * 0.5f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(g.blue[c.i], c.blue / 255.0f) << c.i;
        EXPECT_FLOAT_EQ(g.green[c.i], c.green / 255.0f) << c.i;
        EXPECT_FLOAT_EQ(g.red[c.i], c.red / 255.0f) << c.i;
        EXPECT_FLOAT_EQ(g.opacity[c.i], c.opacity / 255.0f) << c.i;
    }
    EXPECT_FLOAT_EQ(g.posX[12], 10.0f);
    EXPECT_FLOAT_EQ(g.posY[12], 5.0f);
    // Column 9 and row 9 of the grid stay untouched.
    for (A_long r = 0; r < g.gridRows; ++r) EXPECT_EQ(g.opacity[r * g.gridColumns + 9], 0.0f);
    for (A_long c = 0; c < g.gridColumns; ++c) EXPECT_EQ(g.opacity[9 * g.gridColumns + c], 0.0f);
}

TEST(Sampling, ATransparentCellShiftsTheSpreadOfTheCellsAfterIt) {
    auto positions = [](bool hole) {
        Source source(12, 2, PF_Pixel{255, 9, 9, 9});
        // The hole uses no draws, so cell 5 gets those that cell 4 has in the full layer, and the
        // shift goes on to the end; cells 0 to 3 come before it and keep theirs.
        if (hole) source.at(4, 0) = PF_Pixel{0, 9, 9, 9};
        // A 12 by 2 source at step 1 needs 13 by 3 cells, of which 11 by 1 are sampled; the 11
        // positions copied out are those.
        OwnedGrid cells(13, 3);
        EffectSettings s;
        s.spreadFromCenter = 1;
        s.spreadX = 100.0f;
        RandomGenerator random;
        const PointTransform t = preparePointTransform(s, 1, 1, 12, 2, cells.grid, random);
        sampleLayer(source.view(), 1, 1, 100.0f, t, random, cells.grid);
        return std::vector<float>(cells.grid.posX, cells.grid.posX + 11);
    };
    const std::vector<float> full = positions(false);
    const std::vector<float> holed = positions(true);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(holed[i], full[i]) << i;
    EXPECT_EQ(holed[4], 0.0f) << "an invisible cell keeps the zero position";
    for (int i = 5; i < 11; ++i) EXPECT_NE(holed[i], full[i]) << i;
}

}  // namespace
