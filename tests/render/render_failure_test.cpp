// renderFrame called directly on failing paths: what it leaves behind in GL,
// in the global record, in the in-data and in the host's record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/suite_handler.h"
#include "params/effect_settings.h"
#include "render/blending_state.h"
#include "render/dib_section.h"
#include "render/pixel_format.h"
#include "render/render_frame.h"
#include "render_fixture.h"

using namespace vx;

namespace {

// The time differs from 0 so that a current_time left at a sub-frame or reset to zero is told
// apart from one put back.
constexpr int kW = 40, kH = 30;
constexpr A_long kFrameTime = 300;

// Each test gets a new scene and calls renderFrame without the plug-in's entry point in between,
// so exceptions and the global record can be seen directly.
class DirectRender : public ::testing::Test {
protected:
    DirectRender() : scene(solidImage(kW, kH, {255, 255, 0, 0}, 4)) {}

    // Gives two sub-frames after the main pass: a time step of 100 / 2 x 180/360 = 25 puts them at
    // 325 and 350 for a frame at 300.
    void enableMotionBlur() {
        scene.host.setCheckbox(controlIndex("enableMotionBlur"), true);
        scene.host.setCheckbox(controlIndex("useCompositionsMotionBlur"), false);
        scene.host.setFixed(controlIndex("motionBlurQuality"), 2);
        scene.host.setFixed(controlIndex("customShutterAngle"), 180);
    }

    // What every render leaves, whatever its end.
    void expectEverythingReturned(const std::string& what) {
        // DirectScene::render makes this context current just before renderFrame, so finding it
        // here again means the render restored both the context and its device context.
        EXPECT_EQ(wglGetCurrentContext(), scene.ownContext) << what;
        EXPECT_EQ(wglGetCurrentDC(), scene.ownSurface->dc()->hdc()) << what;
        EXPECT_TRUE(scene.renderFieldsClear()) << what;
        EXPECT_EQ(scene.host.inData().current_time, kFrameTime) << what;
        EXPECT_TRUE(scene.host.balance().even()) << what;
    }

    // The output world's bytes, rows and padding.
    std::vector<uint8_t> outputBytes() {
        // The copy spans rowbytes x height, so a later comparison also notices writes into the row
        // padding.
        const PF_LayerDef& world = scene.host.outputWorld();
        const auto* bytes = reinterpret_cast<const uint8_t*>(world.data);
        return std::vector<uint8_t>(bytes, bytes + size_t(world.rowbytes) * size_t(world.height));
    }

    DirectScene scene;
};

TEST_F(DirectRender, SucceedsAndGivesBackTheContext) {
    enableMotionBlur();
    scene.prepare(kFrameTime);
    EXPECT_EQ(scene.render(), PF_Err_NONE);
    expectEverythingReturned("success");
}

TEST_F(DirectRender, InterruptAtEveryProgressCheckpoint) {
    enableMotionBlur();
    scene.host.clearCalls();
    scene.prepare(kFrameTime);
    ASSERT_EQ(scene.render(), PF_Err_NONE);
    // An undisturbed render first counts the progress calls, which gives the upper limit for the
    // loop below without fixing the number of polls in the test.
    const size_t checkpoints = scene.host.callsNamed("progress").size();
    ASSERT_GT(checkpoints, 3u);  // each pass polls at least four times

    // The same scene serves each round, so a render that starts after an interrupted one also
    // shows that the earlier one left a usable state.
    for (size_t k = 1; k <= checkpoints; ++k) {
        scene.host.clearCalls();
        scene.host.faults().progressFailAt = int(k);
        scene.prepare(kFrameTime);
        EXPECT_EQ(scene.render(), PF_Interrupt_CANCEL) << "checkpoint " << k;
        expectEverythingReturned("interrupt at checkpoint " + std::to_string(k));
    }
}

TEST_F(DirectRender, FailedReadbackAllocationReleasesAndGives512) {
    enableMotionBlur();
    scene.host.clearCalls();
    scene.prepare(kFrameTime);
    ASSERT_EQ(scene.render(), PF_Err_NONE);
    // The read-back buffer is the last handle a render asks for, so the count of requests is also
    // the number of the request that must fail.
    const size_t handles = scene.host.callsNamed("host_new_handle").size();

    scene.host.clearCalls();
    scene.host.faults().handleFailAt = int(handles);
    scene.prepare(kFrameTime);
    EXPECT_EQ(scene.render(), PF_Err_INTERNAL_STRUCT_DAMAGED);
    expectEverythingReturned("no read-back buffer");
    // Each earlier handle was locked once and the refused one was not: locking must not be tried
    // on a handle that was not granted.
    EXPECT_EQ(scene.host.callsNamed("host_lock_handle").size(), handles - 1);
}

TEST_F(DirectRender, ContextThatCannotBeMadeCurrentIsReportedAndLeavesTheOutput) {
    scene.prepare(kFrameTime);
    // Wider than the offscreen renderer's largest surface.
    scene.host.inData().width = 20000;
    scene.host.inData().height = 2;
    PF_LayerDef& world = scene.host.outputWorld();
    // Fills the visible pixels of each row with a known value, stepping by rowbytes because rows
    // may be padded. Had the render copied the input layer first, the comparison with this picture
    // would fail.
    for (A_long y = 0; y < world.height; ++y)
        std::memset(reinterpret_cast<uint8_t*>(world.data) + y * world.rowbytes, 0x5A, size_t(world.width) * 4);
    const std::vector<uint8_t> before = outputBytes();

    EXPECT_EQ(scene.render(), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_STREQ(scene.host.outData().return_msg, "Unable to get OpenGL context!");
    EXPECT_TRUE(scene.host.outData().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);
    EXPECT_EQ(outputBytes(), before);
    // The render stops before it asks for its first handle, so there is nothing to give back but
    // the context.
    EXPECT_TRUE(scene.host.callsNamed("host_new_handle").empty());
    expectEverythingReturned("no context");
}

TEST_F(DirectRender, MissingSuiteMidRenderStillReleasesEverything) {
    // The handle suite goes away during the last sub-frame, after that pass
    // has its own: the read-back buffer's suite is then refused.
    enableMotionBlur();
    vhost::Host& host = scene.host;
    host.onProgress = [&host](A_long, A_long) {
        // 300 + 2 x 25 = 350 is the second and last sub-frame. Returning no error lets that pass
        // finish, so the failure comes from the later request for the suite and not from an
        // interrupt.
        if (host.inData().current_time == kFrameTime + 2 * 25) host.faults().refusedSuites = {"PF Handle Suite"};
        return PF_Err_NONE;
    };
    scene.prepare(kFrameTime);
    // The exception leaves renderFrame itself, so what it held must be released while the stack
    // unwinds. Through the loaded plug-in the same refusal is seen as an error code.
    EXPECT_THROW(scene.render(), SuiteUnavailable);
    expectEverythingReturned("handle suite refused");
}

TEST_F(DirectRender, MissingCopySuiteStillReleasesEverything) {
    scene.host.faults().refusedSuites = {"PF World Transform Suite"};
    scene.prepare(kFrameTime);
    // Here the refusal is in force from the start of the render, and the same things must be given
    // back as after a late one.
    EXPECT_THROW(scene.render(), SuiteUnavailable);
    expectEverythingReturned("world transform suite refused");
}

// ---- the per-pass depth and blend state ----

struct GlContext {
    // Destroyed after the destructor's body has run, so the device context outlives the GL context
    // made on it.
    DibSection surface;
    HGLRC context = nullptr;
    GlContext() {
        surface.create(4, 4, 24);
        setOffscreenPixelFormat(surface.dc()->hdc());
        context = wglCreateContext(surface.dc()->hdc());
        wglMakeCurrent(surface.dc()->hdc(), context);
    }
    ~GlContext() {
        // The context is made not current first, then deleted.
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context);
    }
};

// Add changes the state for points and surfaces: each fragment passes the depth test and is summed
// onto the picture. Spheres ignore Add and keep the depth test and blending of Normal.
TEST(BlendingState, NormalAndSpheresOccludeAddDoesNot) {
    struct Case {
        const char* name;
        BlendingMode blendingMode;
        ObjectType objectType;
        GLint depthFunc, blendDst;
    };
    const Case cases[] = {
        {"Normal points", BlendingMode::Normal, ObjectType::Point, GL_LESS, GL_ONE_MINUS_SRC_ALPHA},
        {"Add points", BlendingMode::Add, ObjectType::Point, GL_ALWAYS, GL_ONE},
        {"Add spheres", BlendingMode::Add, ObjectType::Sphere, GL_LESS, GL_ONE_MINUS_SRC_ALPHA},
        {"Normal spheres", BlendingMode::Normal, ObjectType::Sphere, GL_LESS, GL_ONE_MINUS_SRC_ALPHA},
        {"Add surfaces", BlendingMode::Add, ObjectType::Surface, GL_ALWAYS, GL_ONE},
    };
    for (const Case& c : cases) {
        // A new context for each case starts from GL's default state, so nothing set for the
        // previous case can make this one pass.
        GlContext gl;
        EffectSettings settings;
        settings.blendingMode = c.blendingMode;
        settings.objectType = c.objectType;
        setBlendingState(settings);
        GLint depthFunc = 0, src = 0, dst = 0;
        GLboolean depthMask = GL_FALSE;
        glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        // Depth is written in each case, Add included, even where GL_ALWAYS means that it hides
        // nothing.
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << c.name;
        EXPECT_TRUE(glIsEnabled(GL_BLEND)) << c.name;
        EXPECT_EQ(depthFunc, c.depthFunc) << c.name;
        EXPECT_EQ(src, GL_SRC_ALPHA) << c.name;
        EXPECT_EQ(dst, c.blendDst) << c.name;
        EXPECT_EQ(depthMask, GL_TRUE) << c.name;
    }
}

}  // namespace
