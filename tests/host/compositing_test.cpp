// The blend a frame is stacked with, where a layer meets nothing: what lies
// alone keeps its bytes, so a frame of one layer is that layer's own pixels.
#include <gtest/gtest.h>

#include "host/compositing.h"

namespace {

using vhost::BlendingMode;

TEST(Compositing, APixelMeetingTransparencyKeepsItsBytesInEveryMode) {
    // The last pixel's colour exceeds its alpha, as the effect's additive look gives.
    const PF_Pixel pixels[] = {{255, 200, 100, 40}, {128, 128, 0, 3}, {1, 1, 0, 0}, {0, 0, 0, 0}, {90, 250, 17, 200}};
    const PF_Pixel clear{0, 0, 0, 0};
    for (BlendingMode mode : {BlendingMode::Normal, BlendingMode::Add, BlendingMode::Screen, BlendingMode::Multiply}) {
        for (const PF_Pixel& p : pixels) {
            for (const PF_Pixel& out : {vhost::blendPixel(clear, p, mode), vhost::blendPixel(p, clear, mode)}) {
                EXPECT_EQ(out.alpha, p.alpha) << int(mode);
                EXPECT_EQ(out.red, p.red) << int(mode);
                EXPECT_EQ(out.green, p.green) << int(mode);
                EXPECT_EQ(out.blue, p.blue) << int(mode);
            }
        }
    }
}

TEST(Compositing, ALayerIsCutOffAtTheFrameAndScaledByItsOpacity) {
    vhost::Image frame(3, 2);
    const vhost::Image layer(2, 2, PF_Pixel{255, 101, 50, 0});
    vhost::blendLayer(frame, layer, 2, -1, BlendingMode::Normal, 50);
    const PF_Pixel inside = frame.at(2, 0);
    EXPECT_EQ(inside.alpha, 128);  // 127.5 rounds up
    EXPECT_EQ(inside.red, 51);
    EXPECT_EQ(inside.green, 25);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(frame.at(x, 1).alpha, 0) << x;  // below the layer
    EXPECT_EQ(frame.at(1, 0).alpha, 0);
}

}  // namespace
