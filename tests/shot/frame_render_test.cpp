// One frame through the loaded plug-in, in process, by the one entry every front
// uses: with the host's faults, what changed since the frame before, and layers
// and values an outer host hands over.
#include "session/frame_session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "composition/input_compositions.h"
#include "composition/param_catalog.h"
#include "composition/shot_error.h"
#include "params/choices.h"

namespace {

// PF_Pixel lists alpha first, so this is an opaque mid-grey.
vhost::ImagePtr grey(int w, int h) { return std::make_shared<const vhost::Image>(w, h, PF_Pixel{255, 128, 128, 128}); }

vshot::EffectParam constant(const char* field, vshot::Value value) {
    return {*vshot::findParam(vshot::paramCatalog(), field), vshot::constantTrack(value), field};
}

// A handed-over layer of `input`'s size showing it.
struct OneLayer {
    explicit OneLayer(vhost::ImagePtr input)
        : composition(vshot::handedLayerComposition(input->width, input->height, false)),
          footage(1),
          pictures{{0, [input](double) { return input; }}} {}
    vshot::FrameContent content() const { return {composition, footage, pictures, {}}; }

    vshot::CompositionModel composition;
    vshot::LayerFootage footage;
    vshot::SuppliedLayers pictures;
};

// Bytes, so that one changed channel shows.
std::vector<uint8_t> bytesOf(const vhost::Image& image) {
    const auto* first = reinterpret_cast<const uint8_t*>(image.pixels.data());
    return std::vector<uint8_t>(first, first + image.pixels.size() * sizeof(PF_Pixel));
}

vhost::Image effectFrame(vshot::FrameSession& session, A_long time = 0) {
    vhost::Image frame;
    session.render(time, 1, vshot::FramePicture::EffectLayer, frame);
    return frame;
}

TEST(FrameRender, RendersTheInputsSize) {
    vshot::FrameSession session(VOXTERA_PLUGIN_FILE);
    const OneLayer layer(grey(20, 10));
    session.send(layer.content(), vshot::kValuesChanged);
    vhost::Image frame = effectFrame(session);
    EXPECT_EQ(frame.width, 20);
    EXPECT_EQ(frame.height, 10);
}

// A shot or a studio session renders frame after frame through one host.
TEST(FrameRender, ASessionKeepsNoRecordOfCalls) {
    vshot::FrameSession session(VOXTERA_PLUGIN_FILE);
    const OneLayer layer(grey(20, 10));
    session.send(layer.content(), vshot::kValuesChanged);
    for (int frame = 0; frame < 3; ++frame) effectFrame(session, frame * 100);
    EXPECT_TRUE(session.host().calls().empty()) << session.host().calls().size() << " calls recorded";
}

TEST(FrameRender, PlugInErrorsFailTheFrameNamingTheCode) {
    struct Case {
        const char* what;
        void (*inject)(vhost::Faults&);
        const char* mustSay;
    };
    const Case cases[] = {
        {"no memory for the cells", [](vhost::Faults& f) { f.handleFailAt = 1; }, "PF_Err_INTERNAL_STRUCT_DAMAGED (512)"},
        {"user interrupt", [](vhost::Faults& f) { f.progressFailAt = 1; }, "PF_Interrupt_CANCEL (515)"},
    };
    for (const Case& c : cases) {
        vshot::FrameSession session(VOXTERA_PLUGIN_FILE);
        const OneLayer layer(grey(16, 16));
        session.send(layer.content(), vshot::kValuesChanged);
        session.host().clearCalls();
        c.inject(session.host().faults());
        try {
            effectFrame(session);
            ADD_FAILURE() << c.what << ": the frame passed";
        } catch (const vshot::ShotError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mustSay), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST(FrameRender, LayerParametersPointAtTheirOwnPictures) {
    vshot::FrameSession session(VOXTERA_PLUGIN_FILE);
    OneLayer layers(grey(8, 8));
    vshot::CompositionModel& c = layers.composition = vshot::handedLayerComposition(8, 8, true);
    c.layers.push_back(c.layers.back());
    c.layers.back().name = "source layer";
    c.params.push_back(constant("layerToUse", {2, 0, 0}));
    layers.footage.resize(3);
    layers.pictures[1] = [driver = grey(3, 2)](double) { return driver; };
    layers.pictures[2] = [source = grey(5, 4)](double) { return source; };
    session.send(layers.content(), vshot::kValuesChanged);
    PF_ParamDef source = session.host().valueAt(vx::kLayerToUseParam, 0);
    PF_ParamDef driver = session.host().valueAt(vx::kDriverLayerParam, 0);
    EXPECT_EQ(source.u.ld.width, 5);
    EXPECT_EQ(source.u.ld.height, 4);
    EXPECT_EQ(driver.u.ld.width, 3);
    EXPECT_EQ(driver.u.ld.height, 2);
}

// Only what the caller says changed is sent again: a value the composition no
// longer gives goes back to the plug-in's default, and a view change alone sends
// nothing.
TEST(FrameRender, SendsWhatChangedSinceTheFrameBefore) {
    const OneLayer plain(grey(24, 16));
    OneLayer spheres(grey(24, 16));
    spheres.composition.params.push_back(constant("objectType", {2, 0, 0}));
    std::vector<uint8_t> plainFrame, spheresFrame;
    {
        vshot::FrameSession reference(VOXTERA_PLUGIN_FILE);  // one host a process at a time
        reference.send(plain.content(), vshot::kValuesChanged);
        plainFrame = bytesOf(effectFrame(reference));
        reference.send(spheres.content(), vshot::kValuesChanged);
        spheresFrame = bytesOf(effectFrame(reference));
    }
    ASSERT_TRUE(plainFrame != spheresFrame) << "the fixture needs two looks apart";

    struct Case {
        const char* what;
        unsigned changes;
        bool showsPlain;
    };
    const Case cases[] = {
        {"values", vshot::kValuesChanged, true},
        {"registered afresh", vshot::kRegisterAfresh, true},
        {"footage only", vshot::kFootageChanged, false},
        {"the view only", vshot::kViewChanged, false},
    };
    for (const Case& c : cases) {
        vshot::FrameSession session(VOXTERA_PLUGIN_FILE);
        session.send(spheres.content(), vshot::kValuesChanged);
        effectFrame(session);
        session.send(plain.content(), c.changes);
        EXPECT_TRUE(bytesOf(effectFrame(session)) == (c.showsPlain ? plainFrame : spheresFrame)) << c.what;
    }
}

// Motion blur's sub-frames ask a handed-over layer and a handed-over value at
// their own times, as an outer host is asked.
TEST(FrameRender, SuppliedLayersAndValuesAreAskedAtEverySubFrame) {
    OneLayer layers(grey(16, 16));
    vshot::CompositionModel& c = layers.composition;
    c.durationFrames = 4;
    c.motionBlur = true;
    c.layers.push_back(c.layers.back());
    c.layers.back().name = "source";
    c.layers.back().look.visible = false;
    c.params.push_back(constant("layerToUse", {1, 0, 0}));
    c.params.push_back(constant("motionBlurQuality", {3, 0, 0}));
    layers.footage.resize(2);
    std::set<long> pictureTimes, valueTimes;  // hundredths of a frame
    layers.pictures[1] = [&pictureTimes, source = grey(16, 16)](double frame) {
        pictureTimes.insert(std::lround(frame * 100));
        return source;
    };
    vshot::FrameContent content = layers.content();
    content.values[vshot::findParam(vshot::paramCatalog(), "positionX")->index] = [&valueTimes](double frame) {
        valueTimes.insert(std::lround(frame * 100));
        return vshot::Value{frame * 10, 0, 0};
    };
    vshot::FrameSession session(VOXTERA_PLUGIN_FILE);
    session.send(content, vshot::kValuesChanged);
    effectFrame(session, 200);
    // Quality 3 at 180 degrees: the frame and sub-frames 0.16, 0.32 and 0.48 later.
    const std::set<long> expected{200, 216, 232, 248};
    EXPECT_EQ(pictureTimes, expected);
    EXPECT_EQ(valueTimes, expected);
}

}  // namespace
