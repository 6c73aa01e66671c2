// One frame through the loaded plug-in, in process, with the host's faults.
#include "session/frame_render.h"

#include <gtest/gtest.h>

#include "composition/shot_error.h"
#include "session/plugin_session.h"

namespace {

// PF_Pixel lists alpha first, so this is an opaque mid-grey.
vhost::ImagePtr grey(int w, int h) { return std::make_shared<const vhost::Image>(w, h, PF_Pixel{255, 128, 128, 128}); }

TEST(FrameRender, RendersTheInputsSize) {
    vshot::PluginSession session(VOXTERA_PLUGIN_FILE);
    session.setUpParameters();
    // The three pictures are the input, the source layer and the driver layer, in that order; null
    // stands where no picture is given.
    vshot::setUpComposition(session.host(), {grey(20, 10), nullptr, nullptr});
    vhost::Image frame = vshot::renderOneFrame(session.host(), 0, 1);
    EXPECT_EQ(frame.width, 20);
    EXPECT_EQ(frame.height, 10);
}

// A shot or a studio session renders frame after frame through one host.
TEST(FrameRender, ASessionKeepsNoRecordOfCalls) {
    vshot::PluginSession session(VOXTERA_PLUGIN_FILE);
    session.setUpParameters();
    vshot::setUpComposition(session.host(), {grey(20, 10), nullptr, nullptr});
    // Host time runs at 100 units a frame, so these are the times of frames 0, 1 and 2.
    for (int frame = 0; frame < 3; ++frame) vshot::renderOneFrame(session.host(), frame * 100, 1);
    EXPECT_TRUE(session.host().calls().empty()) << session.host().calls().size() << " calls recorded";
}

TEST(FrameRender, PlugInErrorsFailTheFrameNamingTheCode) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*inject)(vhost::Faults&);
        const char* mustSay;
    };
    const Case cases[] = {
        {"no memory for the cells", [](vhost::Faults& f) { f.handleFailAt = 1; }, "PF_Err_INTERNAL_STRUCT_DAMAGED (512)"},
        {"user interrupt", [](vhost::Faults& f) { f.progressFailAt = 1; }, "PF_Interrupt_CANCEL (515)"},
    };
    for (const Case& c : cases) {
        vshot::PluginSession session(VOXTERA_PLUGIN_FILE);
        session.setUpParameters();
        vshot::setUpComposition(session.host(), {grey(16, 16), nullptr, nullptr});
        session.host().clearCalls();
        // The fault goes in after the parameters and the composition are set up, so it strikes the
        // render inside the try block and not the preparation.
        c.inject(session.host().faults());
        try {
            vshot::renderOneFrame(session.host(), 0, 1);
            // Reached only when nothing was thrown. An exception of a type other than ShotError
            // passes the catch below and fails the test through gtest.
            ADD_FAILURE() << c.what << ": the frame passed";
        } catch (const vshot::ShotError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mustSay), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST(FrameRender, LayerParametersPointAtTheirOwnPictures) {
    vshot::PluginSession session(VOXTERA_PLUGIN_FILE);
    session.setUpParameters();
    // Three different sizes, so that a layer parameter pointing at the wrong picture shows in its
    // width and height.
    vshot::setUpComposition(session.host(), {grey(8, 8), grey(5, 4), grey(3, 2)});
    PF_ParamDef source = session.host().valueAt(vx::kLayerToUseParam, 0);
    PF_ParamDef driver = session.host().valueAt(vx::kDriverLayerParam, 0);
    EXPECT_EQ(source.u.ld.width, 5);
    EXPECT_EQ(source.u.ld.height, 4);
    EXPECT_EQ(driver.u.ld.width, 3);
    EXPECT_EQ(driver.u.ld.height, 2);
}

}  // namespace
