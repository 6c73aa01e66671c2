// Every visible footage layer reaches a shot's frames, blended from the bottom
// layer up; checked on the pixels of the files `voxtera render` writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/image_io.h"
#include "test_support.h"

namespace {

// The colour of one pixel without its alpha, which the tests check separately. The fields are int
// so that the stream operator below prints numbers and not characters.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// Lets gtest print both colours when an EXPECT_EQ on them fails.
std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << c.r << "," << c.g << "," << c.b; }

// Pixels lie row by row with four bytes each, so (x, y) starts at byte (y * width + x) * 4: pixel
// (1, 0) of a 2 pixel wide image starts at byte 4. The product is taken in size_t so that a large
// image can't overflow int. x and y must lie inside the image; nothing checks them here.
Rgb pixel(const vmedia::RgbaImage& image, int x, int y) {
    const uint8_t* p = &image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
    return Rgb{p[0], p[1], p[2]};
}

uint8_t alphaAt(const vmedia::RgbaImage& image, int x, int y) {
    return image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4 + 3];
}

void writeSolid(const std::string& path, int width, int height, Rgba colour) {
    writePng(path, width, height, [colour](int, int) { return colour; });
}

// Wraps the layers, given as JSON objects joined by commas, in a composition at 24 frames a
// second. The duration is a bare number and so counts frames: 6 gives frames 0 to 5. The first
// layer in the list is the topmost.
std::string comp(int width, int height, int duration, const std::string& layers) {
    return R"({"composition": {"width": )" + std::to_string(width) + R"(, "height": )" + std::to_string(height) +
           R"(, "frameRate": 24, "duration": )" + std::to_string(duration) + "}, \"layers\": [" + layers + "]}";
}

// The effect sits on a layer of its own that does not show, so that only the
// footage layers make the frame.
const char* const kHiddenEffect =
    R"({"name": "Fx", "type": "footage", "source": "fx.png", "visible": false, "effect": {}})";

// Gives each test a scratch folder of its own, holding the picture that kHiddenEffect names. Tests
// add their pictures there and refer to them by bare file name, as the composition files are
// written to the same folder.
class LayerStackingTest : public ::testing::Test {
protected:
    void SetUp() override { writeSolid(dir / "fx.png", 2, 1, {0, 0, 0, 255}); }
    // Renders the frames into a folder of their own; the file of each frame.
    std::vector<vmedia::RgbaImage> render(const std::string& name, const std::string& text,
                                          std::vector<std::string> extra = {}) {
        // The name serves for both the composition file and the output folder, so it must differ
        // between the renders of one test; otherwise frames left by an earlier render could be
        // read back as part of a later one.
        writeText(dir / (name + ".json"), text);
        std::vector<std::string> args{"render", dir / (name + ".json"), "-o", dir / (name + "/f_####.png")};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult r = runVoxtera(args);
        // ASSERT_EQ can't be used in a function that returns a value, so a failed run is noted and
        // goes on. That is why callers assert the number of frames before they index them.
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
        std::vector<vmedia::RgbaImage> frames;
        // Callers take the position in this vector as the place in the render, which relies on the
        // files coming in name order; the four-digit padding of #### makes name order the same as
        // frame order.
        for (const std::string& file : listFolder(dir / name)) frames.push_back(vmedia::loadImage(dir / (name + "/" + file)));
        return frames;
    }
    ScratchDir dir;
};

TEST_F(LayerStackingTest, APlateUnderTheEffectShowsWhereTheEffectDrawsNothing) {
    writeTestPicture(dir / "photo.png", 96, 64);
    writeSolid(dir / "plate.png", 96, 64, {30, 90, 200, 255});
    const std::string effect =
        R"({"name": "Photo", "type": "footage", "source": "photo.png",
            "effect": {"objectType": "Sphere", "sphereXDownsample": 8, "sphereYDownsample": 8, "sphereSize": 2,
                       "anchorX": 48, "anchorY": 32, "useCompositionCamera": false, "cameraPositionX": 48,
                       "cameraPositionY": 32, "cameraPositionZ": -120, "pointOfInterestX": 48,
                       "pointOfInterestY": 32}})";
    // The two renders differ in this one flag, so any difference between their frames comes from
    // the plate.
    const auto plate = [](const char* visible) {
        return std::string(R"(, {"name": "Plate", "type": "footage", "source": "plate.png", "visible": )") + visible +
               "}";
    };
    const std::vector<vmedia::RgbaImage> alone = render("alone", comp(96, 64, 1, effect + plate("false")));
    const std::vector<vmedia::RgbaImage> stacked = render("stacked", comp(96, 64, 1, effect + plate("true")));
    ASSERT_EQ(alone.size(), 1u);
    ASSERT_EQ(stacked.size(), 1u);
    int empty = 0, drawn = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 96; ++x) {
            // The plate is opaque and fills the frame, so no pixel of the stacked frame may stay
            // transparent, whatever the effect leaves open.
            EXPECT_EQ(alphaAt(stacked[0], x, y), 255) << x << "," << y;
            const uint8_t a = alphaAt(alone[0], x, y);
            // Pixels the effect covers partly, with alpha 1 to 254, mix both layers and are left
            // out of the colour checks.
            if (a == 0) {
                ++empty;
                EXPECT_EQ(pixel(stacked[0], x, y), (Rgb{30, 90, 200})) << x << "," << y;
            } else if (a == 255) {
                ++drawn;
                EXPECT_EQ(pixel(stacked[0], x, y), pixel(alone[0], x, y)) << x << "," << y;
            }
        }
    }
    // Without these lower bounds the test would pass on a frame that is wholly empty or wholly
    // covered, having compared just one of the two kinds of pixel.
    EXPECT_GT(empty, 100);
    EXPECT_GT(drawn, 100);
}

TEST_F(LayerStackingTest, EachBlendingModeAndOpacityOnTwoKnownPixels) {
    // Over an opaque (200, 100, 40): an opaque (60, 120, 240) and a half-covered
    // red (alpha 128, premultiplied 128, 0, 0), at opacity 100 (frame 0) and 50
    // (frame 1); worked out from each mode's formula on straight colour.
    writePng(dir / "top.png", 2, 1, [](int x, int) { return x == 0 ? Rgba{60, 120, 240, 255} : Rgba{255, 0, 0, 128}; });
    writeSolid(dir / "below.png", 2, 1, {200, 100, 40, 255});
    // Index 0 is the opaque pixel, index 1 the half-covered one. Normal at opacity 50 gives the
    // first a red of about (60 + 200) / 2 = 130. Add at opacity 100 clamps it, as 60 + 200 passes
    // 255; on the second, red clamps to 255 too and then covers by 128/255, so 128 + 200 * 127/255
    // rounds to 228, while green adds 0 and stays 100.
    struct Case {
        const char* mode;
        Rgb full[2], half[2];
    } cases[] = {
        {"normal", {{60, 120, 240}, {228, 50, 20}}, {{130, 110, 140}, {214, 75, 30}}},
        {"add", {{255, 220, 255}, {228, 100, 40}}, {{228, 160, 148}, {214, 100, 40}}},
        {"screen", {{213, 173, 242}, {228, 100, 40}}, {{206, 136, 141}, {214, 100, 40}}},
        {"multiply", {{47, 47, 38}, {200, 50, 20}}, {{123, 73, 39}, {200, 75, 30}}},
    };
    for (const Case& c : cases) {
        // The opacity keys sit on frames 0 and 1, so one render of two frames covers both
        // opacities of a mode.
        const std::string layers =
            std::string(R"({"name": "Top", "type": "footage", "source": "top.png", "blendingMode": ")") + c.mode +
            R"(", "opacity": {"keys": [[0, 100], [1, 50]]}},
               {"name": "Below", "type": "footage", "source": "below.png"}, )" +
            kHiddenEffect;
        const std::vector<vmedia::RgbaImage> frames = render(c.mode, comp(2, 1, 2, layers));
        ASSERT_EQ(frames.size(), 2u) << c.mode;
        for (int x = 0; x < 2; ++x) {
            EXPECT_EQ(pixel(frames[0], x, 0), c.full[x]) << c.mode << ", pixel " << x << ", opacity 100";
            EXPECT_EQ(pixel(frames[1], x, 0), c.half[x]) << c.mode << ", pixel " << x << ", opacity 50";
            EXPECT_EQ(alphaAt(frames[1], x, 0), 255);
        }
    }
}

// The 2 x 1 red picture in a 4 x 3 frame leaves one pixel free on every side, so it covers x 1 and
// 2 of row 1. The blue layer has the frame's own size and shows everywhere else, and alone on
// frames 0 and 3.
TEST_F(LayerStackingTest, InAndOutPointsLimitWhenALayerShowsCentredInTheFrame) {
    writeSolid(dir / "red.png", 2, 1, {255, 0, 0, 255});
    writeSolid(dir / "blue.png", 4, 3, {0, 0, 255, 255});
    const std::string layers =
        std::string(R"({"name": "Red", "type": "footage", "source": "red.png", "inPoint": 1, "outPoint": "0.125s"},
                       {"name": "Blue", "type": "footage", "source": "blue.png"}, )") +
        kHiddenEffect;
    const std::vector<vmedia::RgbaImage> frames = render("inout", comp(4, 3, 4, layers));
    ASSERT_EQ(frames.size(), 4u);
    const Rgb red{255, 0, 0}, blue{0, 0, 255};
    for (int f = 0; f < 4; ++f) {
        const bool shows = f == 1 || f == 2;  // the out point, 0.125 s, is frame 3
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(pixel(frames[size_t(f)], x, y), shows && y == 1 && (x == 1 || x == 2) ? red : blue)
                    << "frame " << f << " at " << x << "," << y;
    }
}

TEST_F(LayerStackingTest, ShortSequencesStartLaterLoopOrHold) {
    writeSolid(dir / "s_0001.png", 2, 1, {10, 0, 0, 255});
    writeSolid(dir / "s_0002.png", 2, 1, {20, 0, 0, 255});
    // The red value tells which file a frame shows: 10 for the first, 20 for the second. Looping
    // also runs backwards, so with a start at frame 1, frame 0 shows the second file. With hold
    // and a start at 0.125 s, frame 3, the first file fills frames 0 to 3 and the second the rest;
    // a start at -3 has passed both files before frame 0.
    struct Case {
        const char* name;
        const char* timing;
        std::vector<int> reds;  // frames 0 to 5
    } cases[] = {
        {"loop", R"("loop": true)", {10, 20, 10, 20, 10, 20}},
        {"loop_late", R"("loop": true, "startTime": 1)", {20, 10, 20, 10, 20, 10}},
        {"hold_late", R"("hold": true, "startTime": "0.125s")", {10, 10, 10, 10, 20, 20}},
        {"hold_early", R"("hold": true, "startTime": -3)", {20, 20, 20, 20, 20, 20}},
    };
    for (const Case& c : cases) {
        const std::string layers = std::string(R"({"name": "Seq", "type": "footage", "source": "s_%04d.png", )") +
                                   c.timing + "}, " + kHiddenEffect;
        const std::vector<vmedia::RgbaImage> frames = render(c.name, comp(2, 1, 6, layers));
        ASSERT_EQ(frames.size(), c.reds.size()) << c.name;
        for (size_t f = 0; f < frames.size(); ++f)
            EXPECT_EQ(pixel(frames[f], 0, 0).r, c.reds[f]) << c.name << ", frame " << f;
    }

    // Without either, the frames the files cover render and the others are refused.
    const std::string late = std::string(R"({"name": "Seq", "type": "footage", "source": "s_%04d.png",
                                             "startTime": 4}, )") +
                             kHiddenEffect;
    // With a start at frame 4 the two files cover exactly frames 4 and 5, so asking for those
    // alone succeeds.
    const std::vector<vmedia::RgbaImage> covered = render("covered", comp(2, 1, 6, late), {"--frames", "4-5"});
    ASSERT_EQ(covered.size(), 2u);
    EXPECT_EQ(pixel(covered[0], 0, 0).r, 10);
    EXPECT_EQ(pixel(covered[1], 0, 0).r, 20);
    writeText(dir / "late.json", comp(2, 1, 6, late));
    // The same composition without --frames asks for frame 0 as well, which maps to sequence frame
    // 1 + (0 - 4) = -3. It is run directly because render() expects exit status 0.
    const RunResult refused = runVoxtera({"render", dir / "late.json", "-o", dir / "refused/f_####.png"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("composition frame 0 shows sequence frame -3 (firstFrame 1 at startTime 4); "
                               "\"loop\": true or \"hold\": true fill the time outside the files"),
              std::string::npos)
        << refused.err;
    // The refusal comes before any output: even frames 4 and 5, which the files cover, are not
    // written.
    EXPECT_TRUE(listFolder(dir / "refused").empty());
}

}  // namespace
