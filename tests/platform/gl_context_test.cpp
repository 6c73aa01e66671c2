// A rendering context on the offscreen surface, seen through OpenGL.
#include "gl_surface.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <GL/osmesa.h>
#endif

#include <array>
#include <cstdint>

using namespace vx;

namespace {

// Draws into small offscreen surfaces and checks what OpenGL reports and reads back, then which
// bindings are refused and what they leave current. Each test makes its own GlSurface and must
// call makeCurrent before any gl call, because those act on whichever context the thread has
// bound. That binding outlives a test, so TearDown releases it even when an ASSERT ended the test
// early.
class GlContext : public ::testing::Test {
protected:
    void TearDown() override { wglMakeCurrent(nullptr, nullptr); }
};

// Reads from the current context, with y counted from the bottom row. The bytes are widened to int
// so that differences can be negative and failures print as numbers.
std::array<int, 4> readPixel(GLint x, GLint y) {
    std::array<std::uint8_t, 4> rgba{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

// One step of tolerance per channel leaves the rounding open: half intensity is 127.5, so both 127
// and 128 pass against 128.
void expectNear(const std::array<int, 4>& actual, const std::array<int, 4>& expected) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1) << "channel " << i;
}

// A query that fails leaves the value at -1, which no caller's expectation accepts.
GLint getInteger(GLenum name) {
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

TEST_F(GlContext, ProvidesAlphaDepthAndAccumulationOverTheWholeBitmap) {
    // At 3 bytes a pixel, 1001 pixels take 3003 bytes, which is not a multiple of 4, so row
    // padding comes into play.
    GlSurface gl(1001, 7);
    ASSERT_NE(gl.context, nullptr);
    ASSERT_TRUE(gl.makeCurrent());
    EXPECT_EQ(wglGetCurrentContext(), gl.context);
    EXPECT_EQ(wglGetCurrentDC(), gl.hdc());

    EXPECT_EQ(getInteger(GL_ALPHA_BITS), 8);
    EXPECT_GE(getInteger(GL_DEPTH_BITS), 24);
    EXPECT_EQ(getInteger(GL_ACCUM_RED_BITS), 16);
    GLint viewport[4] = {-1, -1, -1, -1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    // OpenGL sets the viewport to the drawable's size when a context is first bound; the width is
    // held against the surface's rowPixels, not the 1001 asked for.
    EXPECT_EQ(viewport[2], gl.surface.rowPixels);
    EXPECT_EQ(viewport[3], 7);
}

TEST_F(GlContext, ClearColourReadsBackInEveryCorner) {
    GlSurface gl(10, 5);
    ASSERT_TRUE(gl.makeCurrent());
    glClearColor(0.2f, 0.4f, 0.6f, 0.8f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    // The clear colour times 255: 0.2 gives 51, 0.4 gives 102, 0.6 gives 153 and 0.8 gives 204.
    const std::array<int, 4> expected{51, 102, 153, 204};
    expectNear(readPixel(0, 0), expected);
    expectNear(readPixel(gl.surface.rowPixels - 1, 4), expected);
}

TEST_F(GlContext, AccumulationAveragesTwoPasses) {
    GlSurface gl(8, 8);
    ASSERT_TRUE(gl.makeCurrent());
    // GL_ACCUM adds to what the buffer already holds, so it has to start from zero.
    glClearAccum(0, 0, 0, 0);
    glClear(GL_ACCUM_BUFFER_BIT);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glAccum(GL_ACCUM, 0.5f);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glAccum(GL_ACCUM, 0.5f);
    // The buffer now holds half of red plus half of blue, with alpha 0.5 + 0.5 = 1. Returning it
    // at scale 1 writes about (128, 0, 128, 255) to the colour buffer.
    glAccum(GL_RETURN, 1.0f);
    // Without an accumulation buffer, the glAccum calls would raise an error that shows here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    expectNear(readPixel(3, 3), {128, 0, 128, 255});
}

TEST_F(GlContext, ReleaseLeavesNothingCurrent) {
    GlSurface gl(4, 4);
    ASSERT_TRUE(gl.makeCurrent());
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(wglGetCurrentDC(), nullptr);
    EXPECT_EQ(glGetString(GL_VERSION), nullptr) << "no GL context bound";
}

TEST_F(GlContext, CannotBindWithoutAContextOrABitmap) {
    GlSurface gl(4, 4);
    HDC bare = CreateCompatibleDC(nullptr);
    struct Case {
        const char* name;
        HDC dc;
        HGLRC context;
    };
    const Case cases[] = {
        {"no context", gl.hdc(), nullptr},
        {"no device context", nullptr, gl.context},
        {"no bitmap or pixel format", bare, gl.context},
    };
    for (const Case& c : cases) {
        // A good binding comes first in every round, so the null context checked below shows that
        // a refused call also drops the earlier one.
        ASSERT_TRUE(gl.makeCurrent());
        EXPECT_FALSE(wglMakeCurrent(c.dc, c.context)) << c.name;
        EXPECT_EQ(wglGetCurrentContext(), nullptr) << c.name;
    }
    DeleteDC(bare);
}

#ifndef _WIN32
// OSMesa takes buffers beyond its limit without complaint; binding must not.
TEST_F(GlContext, SurfaceBeyondTheRendererLimitCannotBeMadeCurrent) {
    GLint maxWidth = 0;
    GLint maxHeight = 0;
    {
        // The limits are read while a small surface is bound, and the probe is gone before the
        // large surfaces are made.
        GlSurface probe(4, 4);
        ASSERT_TRUE(probe.makeCurrent());
        OSMesaGetIntegerv(OSMESA_MAX_WIDTH, &maxWidth);
        OSMesaGetIntegerv(OSMESA_MAX_HEIGHT, &maxHeight);
        wglMakeCurrent(nullptr, nullptr);
    }
    ASSERT_GT(maxWidth, 0);
    ASSERT_GT(maxHeight, 0);

    struct Case {
        const char* name;
        std::int32_t width;
        std::int32_t height;
        bool binds;
    };
    const Case cases[] = {
        {"widest", maxWidth, 1, true},
        {"too wide", maxWidth + 1, 1, false},
        {"tallest", 4, maxHeight, true},
        {"too tall", 4, maxHeight + 1, false},
    };
    for (const Case& c : cases) {
        GlSurface gl(c.width, c.height);
        // Creating the context succeeds even for an oversized surface; the refusal comes only at
        // binding.
        ASSERT_NE(gl.context, nullptr) << c.name;
        EXPECT_EQ(gl.makeCurrent(), c.binds) << c.name;
        EXPECT_EQ(wglGetCurrentContext(), c.binds ? gl.context : nullptr) << c.name;
        wglMakeCurrent(nullptr, nullptr);
    }
}
#endif

// The render notes the thread's context, binds its own and gives the noted one back.
TEST_F(GlContext, RestoringThePreviousContextKeepsItsPicture) {
    GlSurface outer(12, 6);
    GlSurface inner(12, 6);
    ASSERT_TRUE(outer.makeCurrent());
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    // The device context and the rendering context are noted together, since wglMakeCurrent needs
    // both to restore the binding.
    HDC previousDc = wglGetCurrentDC();
    HGLRC previousContext = wglGetCurrentContext();
    ASSERT_TRUE(inner.makeCurrent());
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    expectNear(readPixel(2, 2), {0, 255, 0, 255});

    ASSERT_TRUE(wglMakeCurrent(previousDc, previousContext));
    EXPECT_EQ(wglGetCurrentContext(), outer.context);
    EXPECT_EQ(wglGetCurrentDC(), outer.hdc());
    // Both surfaces have the same size and the same pixel is read, so red here means that the
    // inner green clear never reached the outer picture.
    expectNear(readPixel(2, 2), {255, 0, 0, 255});
}

}  // namespace
