/*
 * Follows a picture from GL to the host's output world, step by step. readbackLayout places the
 * planes in one buffer, readPlanes fills them from the current GL context, packPlanes interleaves
 * them into pixels, and transferToOutput copies those into a world with its own row stride. The
 * first tests check the layout, packing and transfer alone with hand-made data; the last runs the
 * whole chain on a real context. Rows are counted from the bottom until transferToOutput, which
 * turns them over.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/gdi_wgl.h"
#include "render/dib_section.h"
#include "render/pixel_format.h"
#include "render/readback.h"

using namespace vx;

namespace {

// With N = width x height, a buffer takes 8N bytes, or 16N with depth: 4 x 3 gives N = 12, so 96
// or 192, and 7 x 3 gives 21 x 16 = 336. The offsets checked below put one N-byte plane after
// another, with the packed picture of 4N bytes from 4N on.
TEST(ReadbackLayout, SizesAndFloatPlanes) {
    struct Case {
        A_long width, height;
        bool depthOfField;
        std::size_t total;
    };
    const Case cases[] = {{4, 3, false, 96}, {4, 3, true, 192}, {7, 3, true, 336}, {1, 1, true, 16}, {5, 1, true, 80}};
    for (const Case& c : cases) {
        ReadbackLayout layout{};
        ASSERT_TRUE(readbackLayout(c.width, c.height, c.depthOfField, layout));
        const std::size_t n = std::size_t(c.width) * std::size_t(c.height);
        EXPECT_EQ(layout.total, c.total);
        EXPECT_EQ(layout.red, n);
        EXPECT_EQ(layout.green, 2 * n);
        EXPECT_EQ(layout.blue, 3 * n);
        EXPECT_EQ(layout.packed, 4 * n);
        if (!c.depthOfField) continue;
        // The depth floats start on a float boundary at or after 5N and end inside the handle.
        EXPECT_EQ(layout.depth % alignof(float), 0u);
        // The packed picture and the depth plane overlap: one takes 4N to 8N and the other starts
        // near 5N. So they cannot both be live in the buffer at once.
        EXPECT_GE(layout.depth, 5 * n);
        EXPECT_LE(layout.depth + 4 * n, layout.total) << c.width << " x " << c.height;
    }
}

TEST(ReadbackLayout, RefusesSizesThatDoNotFit) {
    ReadbackLayout layout{};
    // With a 32-bit A_long, huge x huge is about 2^62, which still fits in 64 bits, but 8N is
    // about 2^65 and does not. The check must therefore cover the total and not just the pixel
    // count.
    const A_long huge = std::numeric_limits<A_long>::max();
    EXPECT_FALSE(readbackLayout(huge, huge, true, layout));
    EXPECT_FALSE(readbackLayout(huge, huge, false, layout));
    EXPECT_FALSE(readbackLayout(0, 10, false, layout));
    EXPECT_FALSE(readbackLayout(10, -1, false, layout));
    // W x H fits in 64 bits and so does 8N, but 16N does not.
    EXPECT_EQ(readbackLayout(huge, 1 << 30, false, layout), sizeof(std::size_t) >= 8);
    EXPECT_FALSE(readbackLayout(huge, 1 << 30, true, layout));
}

TEST(PackPlanes, SwapsRedAndBlueIntoHostOrder) {
    const uint8_t alpha[] = {255, 0}, red[] = {50, 1}, green[] = {100, 2}, blue[] = {200, 3};
    uint8_t packed[8] = {};
    // The first pixel has red 50, green 100 and blue 200 in its planes and comes out as 255, 200,
    // 100, 50: alpha first, then the blue plane in the host's red byte and the red plane in its
    // blue byte.
    packPlanes(2, 1, alpha, red, green, blue, packed);
    const uint8_t expected[] = {255, 200, 100, 50, 0, 3, 2, 1};
    EXPECT_EQ(std::vector<uint8_t>(packed, packed + 8), std::vector<uint8_t>(expected, expected + 8));
}

// A world of w x h pixels with `pad` spare pixels a row, all bytes 0xEE.
struct World {
    std::vector<uint8_t> bytes;
    PF_LayerDef def{};
    // The 16 bytes after the last row belong to no row. They keep the fill value unless a copy
    // runs past the end.
    World(A_long w, A_long h, A_long pad) : bytes(std::size_t((w + pad) * 4 * h) + 16, 0xEE) {
        def.data = reinterpret_cast<PF_Pixel*>(bytes.data());
        def.rowbytes = (w + pad) * 4;
        def.width = w;
        def.height = h;
    }
    // Byte 0 is alpha, 1 red, 2 green and 3 blue. Nothing is clamped, so x may go beyond the width
    // to read a row's padding.
    uint8_t at(A_long x, A_long y, int byte) const { return bytes[std::size_t(y * def.rowbytes + x * 4 + byte)]; }
};

// Packed picture whose pixel (x, y), y counted from the bottom, is {y, x, 7, 9}.
std::vector<uint8_t> codedPacked(A_long w, A_long h) {
    std::vector<uint8_t> packed(std::size_t(w * h * 4));
    for (A_long y = 0; y < h; ++y)
        for (A_long x = 0; x < w; ++x) {
            uint8_t* p = &packed[std::size_t((y * w + x) * 4)];
            // The row and column are stored in one byte each, so w and h must stay at 256 or below
            // for the codes to be unique.
            p[0] = uint8_t(y);
            p[1] = uint8_t(x);
            p[2] = 7;
            p[3] = 9;
        }
    return packed;
}

TEST(TransferToOutput, FlipsRowsAndClipsToTheOverlap) {
    struct Case {
        const char* name;
        A_long worldWidth, worldHeight;
    };
    const Case cases[] = {{"same size", 5, 4}, {"narrower and shorter", 3, 2}, {"wider and taller", 8, 6}};
    const A_long w = 5, h = 4;
    const std::vector<uint8_t> packed = codedPacked(w, h);
    for (const Case& c : cases) {
        World world(c.worldWidth, c.worldHeight, 3);
        transferToOutput(w, h, packed.data(), &world.def);
        for (A_long y = 0; y < c.worldHeight; ++y) {
            // Runs on through the three padding pixels, which must keep their fill even when the
            // world is narrower than the picture.
            for (A_long x = 0; x < c.worldWidth + 3; ++x) {
                const bool written = x < std::min(w, c.worldWidth) && y < std::min(h, c.worldHeight);
                if (written) {
                    // Output row 0 holds the packed picture's last row, here 3. A world of two
                    // rows gets packed rows 3 and 2, so clipping drops the bottom of the picture
                    // and keeps its top.
                    EXPECT_EQ(world.at(x, y, 0), h - 1 - y) << c.name << " row " << y;
                    EXPECT_EQ(world.at(x, y, 1), x) << c.name;
                    EXPECT_EQ(world.at(x, y, 3), 9) << c.name;
                } else {
                    EXPECT_EQ(world.at(x, y, 0), 0xEE) << c.name << " at " << x << ", " << y;
                }
            }
        }
        EXPECT_EQ(world.bytes.back(), 0xEE) << c.name;
    }
}

// The packing example and the row order with real GL: one pixel drawn at the
// picture's top-left corner in GL red 50, green 100, blue 200, alpha 255.
TEST(ReadPlanes, TopLeftPixelLandsAtOutputOriginInHostOrder) {
    constexpr A_long kW = 6, kH = 5;
    DibSection surface;
    surface.create(kW, kH, 24);
    ASSERT_TRUE(setOffscreenPixelFormat(surface.dc()->hdc()));
    HGLRC context = wglCreateContext(surface.dc()->hdc());
    ASSERT_TRUE(context);
    ASSERT_TRUE(wglMakeCurrent(surface.dc()->hdc(), context));

    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // GL counts rows from the bottom, so the top-left pixel is at y = kH - 1 = 4. glClear respects
    // the scissor box, which confines the second clear to that one pixel.
    glScissor(0, kH - 1, 1, 1);
    glClearColor(50 / 255.0f, 100 / 255.0f, 200 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    ReadbackLayout layout{};
    ASSERT_TRUE(readbackLayout(kW, kH, false, layout));
    std::vector<uint8_t> buffer(layout.total);
    readPlanes(kW, kH, buffer.data(), layout);
    packPlanes(kW, kH, &buffer[layout.alpha], &buffer[layout.red], &buffer[layout.green], &buffer[layout.blue],
               &buffer[layout.packed]);
    World world(kW, kH, 2);
    transferToOutput(kW, kH, &buffer[layout.packed], &world.def);
    // The pixels are already in ordinary memory, so the context can go before the checks. It is
    // deleted while the surface that owns its device context still exists.
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);

    EXPECT_EQ(world.at(0, 0, 0), 255);  // alpha
    EXPECT_EQ(world.at(0, 0, 1), 200);  // red
    EXPECT_EQ(world.at(0, 0, 2), 100);  // green
    EXPECT_EQ(world.at(0, 0, 3), 50);   // blue
    for (A_long y = 0; y < kH; ++y) {
        for (A_long x = 0; x < kW; ++x) {
            if (x || y) {
                EXPECT_EQ(world.at(x, y, 0), 0) << x << ", " << y;
            }
        }
    }
}

}  // namespace
