// The layer driver field, built from a layer the stand-in host lends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "scene/driver_field.h"
#include "scene_fixture.h"
#include "tests/choice_printers.h"

using namespace vx;

namespace {

struct OwnedGrid {
    std::vector<float> cells;
    PointGrid grid;
    // Twelve floats a cell: eight planes of one float, three for phaseOffsets and one for driver.
    // The 7 filled in beforehand matches no expected result, so a cell the build leaves alone
    // fails the checks.
    OwnedGrid(A_long columns, A_long rows) : cells(static_cast<size_t>(columns) * rows * 12, 7.0f) {
        const size_t n = static_cast<size_t>(columns) * rows;
        float* base = cells.data();
        grid = PointGrid{base,         base + n,     base + 2 * n, base + 3 * n, base + 4 * n, base + 5 * n,
                         base + 6 * n, base + 7 * n, base + 8 * n, base + 11 * n, columns, rows, 0, 0};
    }
    size_t size() const { return static_cast<size_t>(grid.gridColumns) * grid.gridRows; }
    float at(A_long c, A_long r) const { return grid.driver[static_cast<size_t>(r) * grid.gridColumns + c]; }
};

class DriverFieldTest : public SceneTest {
protected:
    // The driver's settings at their defaults, switched on.
    EffectSettings driverSettings() {
        host.prepare(PF_Cmd_RENDER, 0);
        EffectSettings s = takeSnapshot(host.paramArray());
        s.enableLayerDriver = 1;
        return s;
    }
    OwnedGrid run(const EffectSettings& s, A_long columns = 11, A_long rows = 11) {
        OwnedGrid cells(columns, rows);
        const vhost::Balance before = host.balance();
        buildDriverField(&host.inData(), s, cells.grid, columns, rows);
        lastBalance = BalanceDelta{before, host.balance()};
        // Eliding or moving the vector keeps its buffer, so the plane pointers stay valid in the
        // caller; a copied OwnedGrid would still point into the original's cells.
        return cells;
    }
    // Overwritten by each run(), so it has to be read before the next one.
    BalanceDelta lastBalance;
};

TEST_F(DriverFieldTest, OffOrWithoutALayerGivesZeros) {
    // With the driver on and no layer chosen the check-out is still made once and handed back;
    // with the driver off the host is not asked, even when a layer is there.
    const struct {
        bool enable, layer;
        int checkouts;
    } cases[] = {{false, true, 0}, {true, false, 1}, {false, false, 0}};
    for (const auto& c : cases) {
        if (c.layer) useLayer(kDriverLayerParam, vhost::Image(20, 20, argb(255, 200, 200, 200)));
        EffectSettings s = driverSettings();
        s.enableLayerDriver = c.enable;
        const OwnedGrid cells = run(s);
        for (size_t i = 0; i < cells.size(); ++i) ASSERT_EQ(cells.grid.driver[i], 0.0f) << i;
        EXPECT_EQ(lastBalance.checkouts(), c.checkouts);
        EXPECT_TRUE(lastBalance.even()) << "every checked-out layer goes back";
        // The layer is taken away again, otherwise the second case, which needs none, would still
        // find the one lent by the first.
        if (c.layer) host.setLayer(kDriverLayerParam, -1);
    }
}

TEST_F(DriverFieldTest, BrightnessAtItsEndsSaturatesTheField) {
    vhost::Image layer(30, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) layer.at(x, y) = argb(uint8_t(x * 8), uint8_t(y * 8), 90, 17);
    useLayer(kDriverLayerParam, layer);
    for (float brightness : {100.0f, 0.0f}) {
        EffectSettings s = driverSettings();
        s.driverBrightness = brightness;
        const OwnedGrid cells = run(s);
        for (size_t i = 0; i < cells.size(); ++i) ASSERT_FLOAT_EQ(cells.grid.driver[i], brightness / 100.0f) << i;
        EXPECT_TRUE(lastBalance.even());
        EXPECT_EQ(lastBalance.checkouts(), 1);
    }
    const std::vector<vhost::Call> checkins = host.callsNamed("checkin_param");
    ASSERT_FALSE(checkins.empty());
    EXPECT_EQ(checkins.back().args.at(0), kDriverLayerParam);
}

TEST_F(DriverFieldTest, FullContrastThresholdsAt127) {
    vhost::Image layer(100, 100);
    // 128 and 127 are neighbouring byte values, so the edge at x = 50 shows on which side of the
    // threshold each falls: full contrast turns 128 into 1 and 127 into 0.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) layer.at(x, y) = argb(255, x < 50 ? 128 : 127, 0, 0);
    useLayer(kDriverLayerParam, layer);
    EffectSettings s = driverSettings();
    s.layerChannelToUse = DriverChannel::Red;
    s.driverSmoothing = 0.0f;
    s.driverContrast = 100.0f;
    const OwnedGrid cells = run(s);
    for (A_long r = 0; r < 11; ++r) {
        for (A_long c = 0; c < 11; ++c) {
            // Column c reads driver column c / 11 x 100 + 0.5: 45 for c = 5, 55 for c = 6.
            ASSERT_EQ(cells.at(c, r), c <= 5 ? 1.0f : 0.0f) << c << "," << r;
        }
    }
}

TEST_F(DriverFieldTest, ChannelsReadTheirBytes) {
    useLayer(kDriverLayerParam, vhost::Image(10, 10, argb(200, 10, 20, 30)));
    // Values are in byte units and divided by 255 in the check. For All that is 200 / 255 x 60 / 3
    // = 15.7, or about 0.0615 in the field.
    const struct {
        DriverChannel channel;
        float value;
    } cases[] = {
        {DriverChannel::All, 200.0f / 255.0f * 60.0f / 3.0f},  // alpha-weighted mean of the colours
        {DriverChannel::Alpha, 200.0f},
        {DriverChannel::Red, 10.0f},
        {DriverChannel::Blue, 30.0f},
        {DriverChannel::Green, 20.0f},
    };
    for (const auto& c : cases) {
        EffectSettings s = driverSettings();
        s.layerChannelToUse = c.channel;
        s.driverSmoothing = 0.0f;
        const OwnedGrid cells = run(s, 4, 3);
        for (size_t i = 0; i < cells.size(); ++i) ASSERT_NEAR(cells.grid.driver[i], c.value / 255.0f, 1e-6) << c.channel;
    }
}

// An average divided by the sum of its weights returns 100 / 255 at the borders too, where some
// neighbours are missing; without that division edge cells would come out darker.
TEST_F(DriverFieldTest, AUniformLayerStaysUniformThroughSmoothing) {
    useLayer(kDriverLayerParam, vhost::Image(40, 40, argb(255, 100, 100, 100)));
    for (float smoothing : {0.0f, 2.0f, 10.0f}) {
        EffectSettings s = driverSettings();
        s.driverSmoothing = smoothing;
        const OwnedGrid cells = run(s, 13, 9);
        for (size_t i = 0; i < cells.size(); ++i) ASSERT_NEAR(cells.grid.driver[i], 100.0f / 255.0f, 1e-5) << smoothing;
    }
}

TEST_F(DriverFieldTest, GridColumnsReadProportionalDriverColumns) {
    vhost::Image wide(100, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x) wide.at(x, y) = argb(255, uint8_t(x), 0, 0);
    useLayer(kDriverLayerParam, wide);
    EffectSettings s = driverSettings();
    s.layerChannelToUse = DriverChannel::Red;
    s.driverSmoothing = 0.0f;
    const OwnedGrid cells = run(s);
    // The column read is c / 11 x 100 + 0.5 with the fraction dropped: 9.59 gives 9 for c = 1 and
    // 91.4 gives 91 for c = 10.
    const struct {
        A_long column;
        float driverColumn;
    } cases[] = {{0, 0}, {1, 9}, {5, 45}, {10, 91}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(cells.at(c.column, 3), c.driverColumn / 255.0f) << c.column;
}

TEST_F(DriverFieldTest, ASmallDriverIsReadUpToItsLastPixelOnly) {
    vhost::Image tiny(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) tiny.at(x, y) = argb(255, uint8_t(50 * x + 100 * y), 0, 0);
    useLayer(kDriverLayerParam, tiny);
    EffectSettings s = driverSettings();
    s.layerChannelToUse = DriverChannel::Red;
    s.driverSmoothing = 0.0f;
    const OwnedGrid cells = run(s);
    // Column 10 reads 10 / 11 x 3 + 0.5 = 3.2, held to 2; row 10 reads row 1.
    EXPECT_FLOAT_EQ(cells.at(10, 10), 200.0f / 255.0f);
    // Row 10 works out as 10 / 11 x 2 + 0.5 = 2.3, past the last row 1, and is held there. These
    // two checks keep one index at 0: pixels (2, 0) and (0, 1) both carry 100.
    EXPECT_FLOAT_EQ(cells.at(10, 0), 100.0f / 255.0f);
    EXPECT_FLOAT_EQ(cells.at(0, 10), 100.0f / 255.0f);
}

// The weights as a table: 1 / distance below 3, 1.5 in the middle.
float tableWeight(int s, int t) {
    // Off the centre these are 1, 1 / 2, 1 / sqrt 2, 1 / sqrt 5 and 1 / sqrt 8. The centre has
    // distance 0, which has no reciprocal, hence its fixed 1.5.
    static const float w[3][3] = {{1.5f, 1.0f, 0.5f}, {1.0f, 0.70711f, 0.44721f}, {0.5f, 0.44721f, 0.35355f}};
    s = std::abs(s), t = std::abs(t);
    return s <= 2 && t <= 2 ? w[s][t] : 0.0f;
}

std::vector<float> smoothedByTable(const std::vector<float>& field, int columns, int rows) {
    std::vector<float> out(field.size());
    for (int r = 0; r < rows; ++r) {
        for (int q = 0; q < columns; ++q) {
            double acc = 0, sum = 0;
            for (int s = -4; s <= 4; ++s)
                for (int t = -4; t <= 4; ++t) {
                    // Neighbours outside the grid are left out of both the total and the weights,
                    // so the border does not darken the result. A lit corner cell of 255 keeps 255
                    // x 1.5 / 6.455 = 59.3.
                    if (q + s < 0 || q + s >= columns || r + t < 0 || r + t >= rows) continue;
                    acc += field[(r + t) * columns + q + s] * tableWeight(s, t);
                    sum += tableWeight(s, t);
                }
            out[r * columns + q] = float(acc / sum);
        }
    }
    return out;
}

TEST(SmoothDriverField, WeighsNeighboursByInverseDistanceBelowThree) {
    const int columns = 7, rows = 6;
    const struct {
        int bright;  // the one non-zero cell
    } cases[] = {{0}, {3 * columns + 3}, {columns + 5}};
    for (const auto& c : cases) {
        std::vector<float> driver(columns * rows, 0.0f), scratch(columns * rows, -1.0f);
        driver[c.bright] = 255.0f;
        const std::vector<float> expected = smoothedByTable(driver, columns, rows);
        smoothDriverField(scratch.data(), driver.data(), columns, rows);
        for (int i = 0; i < columns * rows; ++i) ASSERT_NEAR(driver[i], expected[i], 1e-3) << c.bright << ":" << i;
        EXPECT_EQ(scratch, driver) << "the pass ends with the scratch copied back";
    }
    // Three cells away (distance exactly 3) weighs nothing.
    std::vector<float> driver(columns * rows, 0.0f), scratch(columns * rows);
    driver[0] = 255.0f;
    smoothDriverField(scratch.data(), driver.data(), columns, rows);
    // Cell 3 lies three columns from the lit corner. Cell 2 is at distance 2, and the diagonal
    // cell 16 at sqrt 8 = 2.83, still below 3.
    EXPECT_EQ(driver[3], 0.0f);
    EXPECT_GT(driver[2], 0.0f);
    EXPECT_GT(driver[2 * columns + 2], 0.0f);
}

TEST(SmoothDriverField, AOneCellGridIsUnchanged) {
    std::vector<float> one{42.0f}, scratch{0.0f};
    for (int pass = 0; pass < 3; ++pass) smoothDriverField(scratch.data(), one.data(), 1, 1);
    EXPECT_EQ(one[0], 42.0f);
}

}  // namespace
