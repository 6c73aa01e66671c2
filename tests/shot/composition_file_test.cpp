// Reading good composition files: defaults, value forms, and what the host is given.
#include <gtest/gtest.h>

#include <cmath>

#include "composition/composition_error.h"
#include "composition/composition_loader.h"
#include "composition/footage.h"
#include "hostapi/fixed_point.h"
#include "params/controls.h"
#include "session/host_setup.h"
#include "test_support.h"

using namespace vx;

namespace {

// The field has to be a registered control, because the lookup's result is dereferenced straight
// away.
int indexOf(const char* field) { return findControlByField(field)->index; }

// Searches the parameters the file itself gave. A control left out of the "effect" object has no
// entry here and ends in the throw, not in a default value. The reference points into c, so c must
// outlive it.
const vshot::EffectParam& param(const vshot::CompositionModel& c, const char* field) {
    for (const vshot::EffectParam& p : c.params)
        if (p.info.field == field) return p;
    throw std::runtime_error(std::string("no parameter ") + field);
}

// The host's composition, with the footage opened as a renderer opens it.
vhost::Composition hostOf(const vshot::CompositionModel& c, std::shared_ptr<vshot::FootageLog> log) {
    // This cache ends with the function, while the composition returned is still asked for
    // pictures afterwards. The opened footage therefore has to keep whatever it needs by itself.
    vmedia::FootageCache cache;
    // The log is where missing pictures are noted. Tests that don't look at the notes pass a null
    // one.
    return vshot::hostComposition(c, vshot::openFootage(c, cache), log);
}

// Takes composition frame numbers counted from 0 and throws CompositionError when one of them
// needs a picture that cannot be read. The locations from the parse let the error point into the
// text, so this needs the whole read, not just the model. Each call opens the footage through a
// new cache.
vshot::EffectPicture checkFrames(const vshot::CompositionRead& read, const std::vector<int>& frames) {
    vmedia::FootageCache cache;
    return vshot::checkFootageFrames(read.composition, read.locations, vshot::openFootage(read.composition, cache),
                                     frames);
}

// GoogleTest builds a new fixture for each test, so the scratch directory and its pictures are not
// shared between tests.
class CompositionFileTest : public ::testing::Test {
protected:
    // Writes one still and a sequence of exactly three files, seq_0001 to seq_0003. Their straight
    // red is 60, 120 and 180 with alpha 128, so the red value tells which file was shown. Tests of
    // missing frames rely on there being no seq_0004.
    void SetUp() override {
        writeTestPicture(dir / "photo.png", 32, 24);
        for (int n = 1; n <= 3; ++n)
            writePng(dir / ("seq_000" + std::to_string(n) + ".png"), 16, 8,
                     [n](int, int) { return Rgba{uint8_t(n * 60), 0, 0, 128}; });
    }
    // No JSON file is written: "test.json" is only the name that error messages carry, and
    // dir.path is the folder in which the sources are looked up.
    vshot::CompositionRead read(const std::string& text) {
        return vshot::parseCompositionText(text, "test.json", dir.path, vshot::paramCatalog());
    }
    // For tests that need no text positions; checkFrames needs the full read.
    vshot::CompositionModel parse(const std::string& text) { return read(text).composition; }
    ScratchDir dir;
};

// The tests index the layers by their place here: 0 Cam, 1 Key, 2 Fill, 3 Plate, 4 Photo. Adding
// or moving one shifts those numbers, and the value expected for "layerToUse" with them. The text
// also mixes frame numbers with times in seconds and holds a comment, which the parser has to
// accept.
const char* const kFullFile = R"({
  "composition": {"width": 320, "height": 240, "frameRate": 24, "duration": "1.5s",
                  "motionBlur": true, "shutterAngle": 90, "pixelAspect": 0.9},
  "layers": [
    {"name": "Cam", "type": "camera",
     "position": {"keys": [[0, [0, 0, -1000]], ["1s", [240, 0, -500]]]},
     "rotation": [10, 20, 30], "zoom": 500},
    /* lights keep their order: the top one first */
    {"name": "Key", "type": "light", "lightType": "spot", "color": [1, 0.5, 0], "coneAngle": 45},
    {"name": "Fill", "type": "light"},
    {"name": "Plate", "type": "footage", "source": "seq_%04d.png", "firstFrame": 1, "visible": false},
    {"name": "Photo", "type": "footage", "source": "photo.png",
     "effect": {"objectType": "Sphere", "blendingMode": 1, "enableFog": true, "fogColor": [255, 128, 0],
                "layerToUse": "Plate", "driverLayerToUse": null,
                "rotationY": {"keys": [[0, 0], [10, 100]]},
                "layerChannelToUse": {"keys": [[0, "Red"], [5, "green"]]}}}
  ]
})";

TEST_F(CompositionFileTest, ReadsEveryFormOfValue) {
    const vshot::CompositionModel c = parse(kFullFile);
    EXPECT_EQ(c.width, 320);
    EXPECT_EQ(c.height, 240);
    EXPECT_DOUBLE_EQ(c.durationFrames, 36);  // 1.5 s at 24 frames a second
    EXPECT_TRUE(c.motionBlur);
    EXPECT_DOUBLE_EQ(c.shutterAngle, 90);
    ASSERT_EQ(c.layers.size(), 5u);
    // The effect layer is the one with an "effect" object, here the last of five.
    EXPECT_EQ(c.effectLayer, 4);

    const vshot::CameraValues& cam = c.layers[0].camera;
    EXPECT_DOUBLE_EQ(cam.position.keys[1].frame, 24);  // "1s"
    // Frame 12 is halfway between the keys at 0 and 24, so x is halfway from 0 to 240.
    EXPECT_DOUBLE_EQ(vshot::valueAt(cam.position, 12)[0], 120);
    EXPECT_EQ(c.layers[1].light.type, AEGP_LightType_SPOT);
    // "Fill" names no lightType, so this is the default.
    EXPECT_EQ(c.layers[2].light.type, AEGP_LightType_POINT);
    // The %04d in the source is what makes it a sequence; "photo.png" has none.
    EXPECT_TRUE(c.layers[3].footage.files.sequence);

    // Whatever form the file uses, a choice is stored as its number in value[0]. Choices count
    // from 1, so the blendingMode of 1 below is the first one.
    EXPECT_EQ(param(c, "objectType").track.keys[0].value[0], choiceNumber(ObjectType::Sphere));  // by name
    EXPECT_EQ(param(c, "blendingMode").track.keys[0].value[0], choiceNumber(BlendingMode::Normal));  // by number
    EXPECT_EQ(param(c, "enableFog").track.keys[0].value[0], 1);
    EXPECT_EQ(param(c, "fogColor").track.keys[0].value, (vshot::Value{255, 128, 0}));
    EXPECT_EQ(param(c, "layerToUse").track.keys[0].value[0], 3);  // the layer's index
    // A null layer is stored as -1, which no layer index can equal.
    EXPECT_EQ(param(c, "driverLayerToUse").track.keys[0].value[0], -1);
    const vshot::Track& channel = param(c, "layerChannelToUse").track;
    // Choices have no values in between, so their keys hold. Blending 3 at frame 0 with 5 at frame
    // 5 would give 4.96 at frame 4.9, which is no choice; holding gives 3 until frame 5 itself.
    EXPECT_TRUE(channel.hold);
    EXPECT_EQ(vshot::numberAt(channel, 4.9), 3);  // "Red"
    EXPECT_EQ(vshot::numberAt(channel, 5), 5);    // "Green", any case
    EXPECT_FALSE(param(c, "rotationY").track.hold);
}

TEST_F(CompositionFileTest, KeysNameHowTheValueMovesAtThem) {
    const vshot::CompositionModel c = parse(R"({
      "composition": {"width": 32, "height": 24, "frameRate": 25, "duration": 50},
      "layers": [{"name": "Cam", "type": "camera",
                  "position": {"keys": [[0, [0, 0, -100], "ease"], [24, [260, 190, -560], "easeIn"]]}},
                 {"name": "Photo", "type": "footage", "source": "photo.png",
                  "effect": {"rotationY": {"interpolation": "easeOut",
                                           "keys": [[0, 0], [24, 35, {"out": {"influence": 50, "speed": 50}}],
                                                    ["1.5s", 90, "hold"], [49, 10]]}}}]})");
    const std::vector<vshot::Key>& position = c.layers[0].camera.position.keys;
    // "ease" bends both sides of a key, while "easeIn" on the second key bends only the side
    // arriving at it and leaves the way out linear.
    EXPECT_FALSE(position[0].in.linear);
    EXPECT_FALSE(position[0].out.linear);
    EXPECT_FALSE(position[1].in.linear);
    EXPECT_TRUE(position[1].out.linear);
    EXPECT_DOUBLE_EQ(position[0].out.influence, vshot::kDefaultInfluence);
    // An ease with no numbers of its own comes to rest at the key: speed 0 with the default
    // influence.
    EXPECT_EQ(position[0].out.speed, 0);

    const std::vector<vshot::Key>& rotation = param(c, "rotationY").track.keys;
    EXPECT_FALSE(rotation[0].out.linear);  // "interpolation" for keys that name no movement
    // "easeOut" shapes only the side leaving a key, so the arriving side stays linear.
    EXPECT_TRUE(rotation[0].in.linear);
    EXPECT_TRUE(rotation[1].in.linear);  // a key's own sides replace only what they give
    // The file gives influence as a percentage and the key keeps it as a fraction: 50 becomes 0.5.
    EXPECT_DOUBLE_EQ(rotation[1].out.influence, 0.5);
    EXPECT_DOUBLE_EQ(rotation[1].out.speed, 2);  // 50 a second at 25 frames a second
    // This key is at "1.5s", which is 37.5 frames at 25 a second, so a key may lie between two
    // frames. Its "hold" belongs to it alone: the key after it does not hold.
    EXPECT_TRUE(rotation[2].hold);
    EXPECT_FALSE(rotation[3].hold);
}

TEST_F(CompositionFileTest, LeftOutValuesTakeTheirDefaults) {
    const vshot::CompositionModel c = parse(R"({
      "composition": {"width": 720, "height": 480, "frameRate": 30, "duration": 10},
      "layers": [{"name": "Cam", "type": "camera"}, {"name": "Light", "type": "light"},
                 {"name": "Photo", "type": "footage", "source": "photo.png", "effect": {}}]})");
    EXPECT_DOUBLE_EQ(c.pixelAspect, 1);
    EXPECT_FALSE(c.motionBlur);
    EXPECT_DOUBLE_EQ(c.shutterAngle, 180);
    // An empty "effect" still marks the layer that carries the effect but adds no parameters.
    // Control defaults are not copied into the model.
    EXPECT_TRUE(c.params.empty());
    // A camera looks at the middle of the composition with a 45 degree view.
    const vshot::CameraValues& cam = c.layers[0].camera;
    const double zoom = vshot::numberAt(cam.zoom, 0);
    // Half the height of 480 is 240, and the angle whose tangent is 240 / zoom is half the view.
    // For 45 degrees the zoom is about 579.4. The tolerance covers rounding in the trigonometry.
    EXPECT_NEAR(std::atan(240 / zoom) * 2 * 180 / M_PI, 45, 1e-9);
    EXPECT_EQ(vshot::valueAt(cam.pointOfInterest, 0), (vshot::Value{360, 240, 0}));
    // The camera stands back from z = 0 by exactly the zoom, so at that depth the 480 units of
    // height fill the view.
    EXPECT_EQ(vshot::valueAt(cam.position, 0), (vshot::Value{360, 240, -zoom}));
    EXPECT_EQ(vshot::valueAt(c.layers[1].light.color, 0), (vshot::Value{1, 1, 1}));
    EXPECT_EQ(vshot::numberAt(c.layers[1].light.intensity, 0), 100);
}

TEST_F(CompositionFileTest, CameraAndLightStreamsFollowTheirKeys) {
    const vshot::CompositionModel c = parse(kFullFile);
    // No footage is asked for a picture in this test, so it needs no log.
    const vhost::Composition host = hostOf(c, nullptr);
    EXPECT_EQ(host.effectLayer, 4);
    EXPECT_TRUE(host.motionBlur);
    EXPECT_DOUBLE_EQ(host.shutterAngle, 90);
    // The host takes the pixel aspect as a ratio of whole numbers, so 0.9 has to arrive as exactly
    // 9/10.
    EXPECT_EQ(host.pixelAspect.num, 9);
    EXPECT_EQ(host.pixelAspect.den, 10u);

    const vhost::Layer& cam = host.layers[0];
    EXPECT_EQ(cam.objectType, AEGP_ObjectType_CAMERA);
    // Streams are asked in seconds while the model's keys are in frames: 0.5 s is frame 12, where
    // x is 120 and z is halfway from -1000 to -500.
    const AEGP_StreamVal2 half = cam.streams.at(AEGP_LayerStream_POSITION)(0.5);  // frame 12 of 24
    EXPECT_DOUBLE_EQ(half.three_d.x, 120);
    EXPECT_DOUBLE_EQ(half.three_d.z, -750);
    // 5 s is also past the end of the 1.5 s composition; a stream still answers there.
    EXPECT_DOUBLE_EQ(cam.streams.at(AEGP_LayerStream_POSITION)(5.0).three_d.x, 240);  // held after the last key
    // The file's single "rotation" of [10, 20, 30] is split over three one-number streams, and the
    // z part goes to ROTATION.
    EXPECT_DOUBLE_EQ(cam.streams.at(AEGP_LayerStream_ROTATE_X)(0).one_d, 10);
    EXPECT_DOUBLE_EQ(cam.streams.at(AEGP_LayerStream_ROTATE_Y)(0).one_d, 20);
    EXPECT_DOUBLE_EQ(cam.streams.at(AEGP_LayerStream_ROTATION)(0).one_d, 30);
    EXPECT_DOUBLE_EQ(cam.streams.at(AEGP_LayerStream_ZOOM)(0).one_d, 500);

    const vhost::Layer& key = host.layers[1];
    EXPECT_EQ(key.objectType, AEGP_ObjectType_LIGHT);
    EXPECT_EQ(key.lightType, AEGP_LightType_SPOT);
    const AEGP_ColorVal color = key.streams.at(AEGP_LayerStream_COLOR)(0).color;
    // The file gives red, green and blue only; alpha is filled in as 1.
    EXPECT_EQ(color.alphaF, 1);
    EXPECT_EQ(color.redF, 1);
    EXPECT_EQ(color.greenF, 0.5);
    EXPECT_EQ(color.blueF, 0);
    EXPECT_DOUBLE_EQ(key.streams.at(AEGP_LayerStream_CONE_ANGLE)(0).one_d, 45);
    // "Plate" is not visible, yet it is still a layer of the host's composition and keeps its
    // index, which "layerToUse" refers to.
    EXPECT_EQ(host.layers[3].objectType, AEGP_ObjectType_AV);
}

TEST_F(CompositionFileTest, SequenceShowsTheFrameOfTheTimeAskedPremultiplied) {
    const vshot::CompositionModel c = parse(kFullFile);
    auto log = std::make_shared<vshot::FootageLog>();
    // The function is taken out of a temporary composition that is gone after this line, so it has
    // to work without it.
    const vhost::FootageFn plate = hostOf(c, log).layers[3].footage;
    const double rate = 24;
    struct Case {
        // In composition frames, fractions allowed. "firstFrame" is 1, so frame 0 shows seq_0001
        // and frame 2 shows seq_0003.
        double frames;
        // For seq_0002 that is 120 * 128 / 255 = 60.2, which gives 60. The values at 0.99 and 1.48
        // show that a time falls to the frame it lies in and is not rounded to the nearest.
        int red;  // premultiplied: n * 60 * 128 / 255
    } cases[] = {{0, 30}, {0.16, 30}, {0.99, 30}, {1, 60}, {1.48, 60}, {2, 90}};
    for (const Case& k : cases) {
        // The footage function takes seconds, hence the division by the frame rate.
        vhost::ImagePtr image = plate(k.frames / rate);
        ASSERT_TRUE(image) << k.frames;
        EXPECT_EQ(image->at(0, 0).red, k.red) << k.frames;
        EXPECT_EQ(image->at(0, 0).alpha, 128);
    }
    // Sub-frames of one frame share the decoded picture.
    EXPECT_EQ(plate(1.0 / rate).get(), plate(1.5 / rate).get());
    // Checked before the missing frame is asked for, so that the single note counted below can
    // only come from that request.
    EXPECT_TRUE(log->problems.empty());
    // A frame whose file is gone gives no picture and a note for the renderer.
    EXPECT_FALSE(plate(3.0 / rate));
    // An assertion that stops the test, since the next line reads the first note.
    ASSERT_EQ(log->problems.size(), 1u);
    EXPECT_NE(log->problems[0].find("seq_0004.png"), std::string::npos);
}

// The plug-in registers the parameters; the host then serves the file's values at any time.
TEST_F(CompositionFileTest, TheHostServesEffectValuesAtAnyTime) {
    const vshot::CompositionModel c = parse(kFullFile);
    vhost::Host host(VOXTERA_PLUGIN_FILE);
    // The order matters in this test: the plug-in is set up and registers its parameters, then the
    // composition is put in place, and only then are the file's values applied and read.
    ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
    ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    host.composition() = hostOf(c, nullptr);
    vshot::applyEffectParams(host, c);

    const int rotationY = indexOf("rotationY");
    EXPECT_EQ(host.valueAt(rotationY, host.frameTime(0)).u.fd.value, 0);
    // The keys run from 0 at frame 0 to 100 at frame 10, so frame 2.5 gives 25, in 16.16 fixed
    // point.
    EXPECT_EQ(host.valueAt(rotationY, host.frameTime(2.5)).u.fd.value, 25 * kFixedOne);
    // A frame is 100 time units long here, so 16 units past frame 2 is frame 2.16 and the value
    // 21.6. That is no whole number of 1/65536 steps, so the expected value has to be rounded in
    // the same way.
    EXPECT_EQ(host.valueAt(rotationY, host.frameTime(2) + 16).u.fd.value, fixedRounded(21.6));
    // Past both the last key and the end of the composition, the last key's value stays.
    EXPECT_EQ(host.valueAt(rotationY, host.frameTime(40)).u.fd.value, 100 * kFixedOne);
    EXPECT_EQ(host.valueAt(kObjectTypeParam, 0).u.pd.value, choiceNumber(ObjectType::Sphere));
    const int channel = indexOf("layerChannelToUse");
    // One time unit before the key at frame 5 the old choice is still served.
    EXPECT_EQ(host.valueAt(channel, host.frameTime(4) + 99).u.pd.value, choiceNumber(DriverChannel::Red));
    EXPECT_EQ(host.valueAt(channel, host.frameTime(5)).u.pd.value, choiceNumber(DriverChannel::Green));
    const PF_Pixel fog = host.valueAt(indexOf("fogColor"), 0).u.cd.value;
    EXPECT_EQ(fog.red, 255);
    EXPECT_EQ(fog.green, 128);
    EXPECT_EQ(fog.blue, 0);
    // "Layer to use" shows the sequence's frame of the time asked.
    const PF_ParamDef layer = host.valueAt(indexOf("layerToUse"), host.frameTime(1) + 50);
    ASSERT_NE(layer.u.ld.data, nullptr);
    EXPECT_EQ(layer.u.ld.width, 16);
    EXPECT_EQ(layer.u.ld.data[0].red, 60);
    // The null layer of the file reaches the plug-in as a layer parameter with no pixels.
    EXPECT_EQ(host.valueAt(indexOf("driverLayerToUse"), 0).u.ld.data, nullptr);
    host.globalSetdown();
}

TEST_F(CompositionFileTest, AKeyedLayerChoiceSwitchesLayersAtItsKeys) {
    // Its width of 4 against the photo's 32 tells which layer was served.
    writePng(dir / "other.png", 4, 4, [](int, int) { return Rgba{0, 200, 0, 255}; });
    const vshot::CompositionModel c = parse(R"({
      "composition": {"width": 32, "height": 24, "frameRate": 25, "duration": 10},
      "layers": [{"name": "A", "type": "footage", "source": "other.png", "visible": false},
                 {"name": "Photo", "type": "footage", "source": "photo.png",
                  "effect": {"layerToUse": {"keys": [[0, null], [3, "A"], [6, "Photo"]]}}}]})");
    vhost::Host host(VOXTERA_PLUGIN_FILE);
    ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
    ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    host.composition() = hostOf(c, nullptr);
    vshot::applyEffectParams(host, c);
    const int index = indexOf("layerToUse");
    // The stored choices are -1, 0 and 1, held between keys. At frame 2.99 it is still the null
    // one, and the switch comes at frame 3 exactly.
    EXPECT_EQ(host.valueAt(index, host.frameTime(2) + 99).u.ld.data, nullptr);
    EXPECT_EQ(host.valueAt(index, host.frameTime(3)).u.ld.width, 4);
    // "Photo" is the effect's own layer, which may be chosen like another.
    EXPECT_EQ(host.valueAt(index, host.frameTime(6)).u.ld.width, 32);
    host.globalSetdown();
}

}  // namespace

namespace {

// Which sequence frames a render needs: those of the frames rendered, and with a
// full shutter the next one as well (its last sub-frame lands there).
TEST_F(CompositionFileTest, OnlyTheSequenceFramesARenderReadsMustExist) {
    // The shutter angle is passed as text because it is pasted into the JSON as a bare number. The
    // line breaks and indentation are part of that JSON, and the position expected below depends
    // on them.
    auto file = [](const char* shutter) {
        return std::string(R"({"composition": {"width": 16, "height": 8, "frameRate": 24, "duration": 10,
                                              "motionBlur": true, "shutterAngle": )") +
               shutter + R"(},
          "layers": [{"name": "Plate", "type": "footage", "source": "seq_%04d.png", "effect": {}}]})";
    };
    const vshot::CompositionRead half = read(file("180"));
    // Frames 0 to 2 show seq_0001 to seq_0003. With half a shutter the sub-frames of frame 2 end
    // before frame 3 begins, so no fourth file is needed.
    EXPECT_NO_THROW(checkFrames(half, {0, 1, 2}));
    EXPECT_NO_THROW(checkFrames(half, {2}));
    try {
        // Frame 1 has its file, so the failure has to come from frame 3 and the message has to
        // name it.
        checkFrames(half, {1, 3});
        // Reached only when nothing was thrown, in which case the handler below never runs.
        ADD_FAILURE() << "frame 3 shows seq_0004.png, which is missing";
    } catch (const vshot::CompositionError& e) {
        EXPECT_NE(std::string(e.what()).find("test.json:3:69: layers[0].source"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("layers[0].source: cannot read image "), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("composition frame 3 shows sequence frame 4"), std::string::npos);
    }
    const vshot::CompositionRead full = read(file("360"));
    EXPECT_NO_THROW(checkFrames(full, {0, 1}));
    // Frame 2 has its own file, seq_0003, but the open shutter reaches into frame 3, which would
    // be seq_0004.
    EXPECT_THROW(checkFrames(full, {2}), vshot::CompositionError);
    // A sequence neither shown nor read by a parameter needs no frames at all.
    const vshot::CompositionRead unused = read(R"({"composition": {"width": 16, "height": 8, "frameRate": 24,
        "duration": 10}, "layers": [{"name": "Plate", "type": "footage", "source": "seq_%04d.png", "visible": false},
        {"name": "Photo", "type": "footage", "source": "photo.png", "effect": {}}]})");
    // Frame 9 lies far beyond the three files, so this passes only because the sequence is left
    // out of the check.
    EXPECT_NO_THROW(checkFrames(unused, {9}));
}

}  // namespace
