/*
 * Feeds sizes and downsample ratios to outputSize through a bare PF_InData and checks that each
 * side is scaled on its own and rounded up.
 */
#include <gtest/gtest.h>

#include "render/render_frame.h"

using namespace vx;

namespace {

struct SizeCase {
    A_long width, height;
    A_long num, den;
    A_long expectedWidth, expectedHeight;
};

TEST(OutputSize, RoundsTheDownsampledSizeUp) {
    // 721 at 1/2 is 360.5 and gives 361; 100 at 1/3 is 33.3 and gives 34; 1 at 1/4 gives 1, not 0.
    const SizeCase cases[] = {
        {720, 480, 1, 2, 360, 240},
        {721, 481, 1, 2, 361, 241},
        {100, 100, 1, 3, 34, 34},
        {720, 486, 1, 1, 720, 486},
        {1, 1, 1, 4, 1, 1},
    };
    for (const SizeCase& c : cases) {
        PF_InData in{};
        in.width = c.width;
        in.height = c.height;
        in.downsample_x = {c.num, A_u_long(c.den)};
        in.downsample_y = {c.num, A_u_long(c.den)};
        const OutputSize size = outputSize(&in);
        EXPECT_EQ(size.width, c.expectedWidth) << c.width << " at " << c.num << "/" << c.den;
        EXPECT_EQ(size.height, c.expectedHeight) << c.height << " at " << c.num << "/" << c.den;
    }
}

}  // namespace
