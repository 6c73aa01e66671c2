// The blend a frame is stacked with, where a layer meets nothing: what lies
// alone keeps its bytes, so a frame of one layer is that layer's own pixels.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/compositing.h"
#include "host/host.h"

namespace {

using vhost::BlendingMode;

TEST(Compositing, APixelMeetingTransparencyKeepsItsBytesInEveryMode) {
    // The last pixel's colour exceeds its alpha, as the effect's additive look gives.
    const PF_Pixel pixels[] = {{255, 200, 100, 40}, {128, 128, 0, 3}, {1, 1, 0, 0}, {0, 0, 0, 0}, {90, 250, 17, 200}};
    const PF_Pixel clear{0, 0, 0, 0};
    // Multiply is the telling mode: a plain product with the clear pixel would give 0 in every
    // channel, so the mode's formula may not be applied where one side is empty.
    for (BlendingMode mode : {BlendingMode::Normal, BlendingMode::Add, BlendingMode::Screen, BlendingMode::Multiply}) {
        for (const PF_Pixel& p : pixels) {
            // Both argument orders are tried, so the rule holds whichever of the two pixels is the
            // transparent one.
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
    // Placed at x 2, y -1, the 2 x 2 layer spans columns 2 to 3 and rows -1 to 0. Only frame pixel
    // (2, 0) lies under it, which is the layer's own pixel (0, 1).
    vhost::blendLayer(frame, layer, 2, -1, BlendingMode::Normal, 50);
    const PF_Pixel inside = frame.at(2, 0);
    EXPECT_EQ(inside.alpha, 128);  // 127.5 rounds up
    // At 50 percent 101 becomes 50.5 and rounds up to 51, while 50 becomes exactly 25.
    EXPECT_EQ(inside.red, 51);
    EXPECT_EQ(inside.green, 25);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(frame.at(x, 1).alpha, 0) << x;  // below the layer
    // The pixel just left of the layer must stay clear, which would catch a placement that is off
    // by one.
    EXPECT_EQ(frame.at(1, 0).alpha, 0);
}

// Colour above alpha in places, as the effect's additive look gives.
vhost::Image patterned(int width, int height, int seed) {
    vhost::Image image(width, height);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        // The channels step at different rates, so neighbouring pixels differ and a shifted or
        // swapped one shows. Pixel 0 with seed 1 has v = 11, giving alpha 11, red 33, green 77 and
        // blue 11.
        const int v = int(i) * 37 + seed * 11;
        image.pixels[i] = PF_Pixel{uint8_t(v % 256), uint8_t(v * 3 % 256), uint8_t(v * 7 % 256), uint8_t(v % 97)};
    }
    return image;
}

TEST(Compositing, AFrameOfFootageIsItsLayersStackedFromTheBottomUp) {
    struct Case {
        const char* what;
        int bottomWidth, bottomHeight;
        double bottomOpacity;
        BlendingMode bottomMode;
    } cases[] = {
        {"the bottom layer fills the frame", 8, 6, 100, BlendingMode::Multiply},
        {"the bottom layer fills the frame, half opaque", 8, 6, 50, BlendingMode::Normal},
        {"the bottom layer is narrower than the frame", 6, 6, 100, BlendingMode::Add},
        {"the bottom layer is larger than the frame", 10, 8, 100, BlendingMode::Screen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vhost::Host host;
        vhost::Composition& comp = host.composition();
        comp.width = 8;
        comp.height = 6;
        // No layer carries the effect, so the frame is made of footage alone.
        comp.effectLayer = -1;
        auto bottom = std::make_shared<const vhost::Image>(patterned(c.bottomWidth, c.bottomHeight, 1));
        auto top = std::make_shared<const vhost::Image>(patterned(3, 2, 2));
        // The first layer in the list is the top one, so the stack is built here in the opposite
        // order to the blending below.
        comp.layers.push_back(vhost::footageLayer("top", top));
        comp.layers.back().blending = BlendingMode::Screen;
        comp.layers.push_back(vhost::footageLayer("bottom", bottom));
        comp.layers.back().blending = c.bottomMode;
        comp.layers.back().opacity = vhost::constantStream(c.bottomOpacity);

        vhost::Image expected(8, 6);
        // The layer is centred: a width of 6 in a frame of 8 starts at x 1, and a width of 10
        // starts at -1 and is cut off on both sides.
        vhost::blendLayer(expected, *bottom, (8 - c.bottomWidth) / 2, (6 - c.bottomHeight) / 2, c.bottomMode,
                          c.bottomOpacity);
        // For the 3 x 2 top layer, centring gives x 2.5, cut down to 2, and y 2.
        vhost::blendLayer(expected, *top, 2, 2, BlendingMode::Screen, 100);
        vhost::Image frame;
        std::string message;
        ASSERT_EQ(host.renderFrame(0, 1, frame, message), PF_Err_NONE);
        // The sizes must match before the loop, which uses the rendered frame's pixel count to
        // index both images.
        ASSERT_EQ(frame.width, 8);
        ASSERT_EQ(frame.height, 6);
        for (size_t i = 0; i < frame.pixels.size(); ++i) {
            const PF_Pixel a = frame.pixels[i], b = expected.pixels[i];
            ASSERT_TRUE(a.alpha == b.alpha && a.red == b.red && a.green == b.green && a.blue == b.blue) << "pixel " << i;
        }
        EXPECT_EQ(bottom->at(0, 0).alpha, patterned(c.bottomWidth, c.bottomHeight, 1).at(0, 0).alpha);  // footage untouched
    }
}

}  // namespace
