/*
 * Checks the life cycle of the bitmap surface used for offscreen OpenGL drawing: creation,
 * repeated destruction, creation over a live surface, and a bitmap that cannot be made. The plain
 * cases read the surface's public fields, while the replacement case watches the thread's current
 * context to see the old device context go. A newly created surface needs a pixel format before a
 * context can be bound to it, and the tests follow that order.
 */
#include "render/dib_section.h"

#include "gl_surface.h"

#include <gtest/gtest.h>

#include <string>

using namespace vx;

namespace {

struct RowCase {
    std::int32_t width;
    std::int32_t rowPixels;
};

class RowPixels : public ::testing::TestWithParam<RowCase> {};

// Widths are rounded up to a multiple of 4 pixels: 1001 becomes 1004 and 1000 stays. Four pixels
// of 24 bits take 12 bytes, so rows meet the DIB's 4-byte alignment without extra padding.
TEST_P(RowPixels, RoundsWidthUpToWholeWords) {
    const RowCase c = GetParam();
    DibSection surface;
    surface.create(c.width, 3, 24);

    EXPECT_EQ(surface.width, c.width);
    EXPECT_EQ(surface.height, 3);
    EXPECT_EQ(surface.rowPixels, c.rowPixels);
    EXPECT_EQ(surface.bitsPerPixel, 24);
    EXPECT_EQ(surface.bitmapInfo.biSize, 40u);
    // The bitmap is made with the padded width, while surface.width keeps the requested one. Code
    // that steps through rows must use rowPixels.
    EXPECT_EQ(surface.bitmapInfo.biWidth, c.rowPixels);
    EXPECT_EQ(surface.bitmapInfo.biHeight, 3);
    EXPECT_EQ(surface.bitmapInfo.biPlanes, 1);
    EXPECT_EQ(surface.bitmapInfo.biBitCount, 24);
    EXPECT_EQ(surface.bitmapInfo.biCompression, BI_RGB);
    // Zero is allowed as the image size for uncompressed BI_RGB bitmaps.
    EXPECT_EQ(surface.bitmapInfo.biSizeImage, 0u);
    EXPECT_NE(surface.bitmap, nullptr);
    EXPECT_NE(surface.bits, nullptr);
    EXPECT_NE(surface.previousBitmap, nullptr);
    ASSERT_NE(surface.dc(), nullptr);
    EXPECT_NE(surface.dc()->hdc(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Widths, RowPixels,
                         ::testing::Values(RowCase{1, 4}, RowCase{1000, 1000}, RowCase{1001, 1004}),
                         [](const ::testing::TestParamInfo<RowCase>& info) {
                             // Test names may hold only letters, digits and underscores, and must
                             // be unique within the suite.
                             return "width" + std::to_string(info.param.width);
                         });

void expectEmpty(const DibSection& surface) {
    EXPECT_EQ(surface.bitmap, nullptr);
    EXPECT_EQ(surface.previousBitmap, nullptr);
    EXPECT_EQ(surface.bits, nullptr);
    EXPECT_EQ(surface.width, 0);
    EXPECT_EQ(surface.height, 0);
    EXPECT_EQ(surface.dc(), nullptr);
    EXPECT_EQ(surface.rowPixels, 0);
    EXPECT_EQ(surface.bitmapInfo.biSize, 0u);
    EXPECT_EQ(surface.bitmapInfo.biWidth, 0);
    EXPECT_EQ(surface.bitsPerPixel, 0);
}

TEST(DibSection, DestroyTwiceLeavesItEmptyAndReusable) {
    DibSection surface;
    surface.create(16, 16, 24);
    surface.destroy();
    expectEmpty(surface);
    // The second call starts from null handles and must leave the same empty state.
    surface.destroy();
    expectEmpty(surface);

    surface.create(8, 2, 24);
    EXPECT_NE(surface.bitmap, nullptr);
    EXPECT_EQ(surface.rowPixels, 8);
}

// The old device context is observable through the thread's binding: deleting
// it must take the binding with it.
TEST(DibSection, CreateAgainReleasesTheFirstSurface) {
    GlSurface first(16, 8);
    ASSERT_TRUE(first.makeCurrent());
    // Kept only to compare with the current binding. The handle is no longer valid once create
    // runs again.
    HDC oldDc = first.hdc();
    ASSERT_EQ(wglGetCurrentDC(), oldDc);

    first.surface.create(32, 4, 24);

    EXPECT_EQ(wglGetCurrentDC(), nullptr);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(first.surface.width, 32);
    EXPECT_EQ(first.surface.rowPixels, 32);
    ASSERT_NE(first.surface.bitmap, nullptr);
    // The replacement device context has no pixel format yet, and makeCurrent cannot succeed
    // without one.
    ASSERT_TRUE(setOffscreenPixelFormat(first.hdc()));
    EXPECT_TRUE(first.makeCurrent());
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // OpenGL sizes the viewport only when a context is first made current, so it stays 16 wide on
    // a surface now 32 wide. Drawing to the new size needs an explicit glViewport.
    EXPECT_EQ(viewport[2], 16) << "viewport set on first make-current stays";
    // Unbinds the context before the surface goes out of scope, so the thread is left with nothing
    // current.
    wglMakeCurrent(nullptr, nullptr);
}

TEST(DibSection, FailedBitmapLeavesNothingSelected) {
    DibSection surface;
    // A bitmap of zero width cannot be created, which triggers the failure without a fault hook.
    surface.create(0, 10, 24);
    EXPECT_EQ(surface.bitmap, nullptr);
    EXPECT_EQ(surface.bits, nullptr);
    EXPECT_EQ(surface.previousBitmap, nullptr);
    // The device context exists even though the bitmap failed, so a non-null dc() does not mean
    // the surface is usable.
    EXPECT_FALSE(setOffscreenPixelFormat(surface.dc()->hdc()));
}

}  // namespace
