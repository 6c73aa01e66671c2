// A picture given alone is a composition of one layer: `voxtera render
// PICTURE` and a one-frame composition file naming the same pictures render the
// same frame, and say the same of settings that do nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "media/image_io.h"
#include "tests/shot/test_support.h"

namespace {

// Splits at newlines and drops them. Text after the last newline is not returned, so "a\nb" gives
// just "a"; a message counts once its line is complete.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
        lines.push_back(text.substr(from, nl - from));
    return lines;
}

// From "has no effect" on: the still names a value as typed, the file by its place.
std::vector<std::string> whatDoesNothing(const std::string& err) {
    std::vector<std::string> out;
    for (const std::string& line : linesOf(err)) {
        // Cutting at this phrase drops the part that differs between the two ways of rendering and
        // keeps the reason that follows, so the lists can be compared directly.
        const size_t at = line.find(" has no effect");
        if (at != std::string::npos) out.push_back(line.substr(at));
    }
    return out;
}

// One row of the comparison between a picture on the command line and a composition file. The
// first field becomes part of the gtest name, so it must be unique and made of letters, digits and
// underscores.
struct OneLayerCase {
    const char* what;
    std::vector<std::string> sets;  // KEY=VALUE, given to both as --set
    bool source, driver;            // with a source / driver picture
    // How many "has no effect" lines the run must print.
    size_t doingNothing;
};

class PictureAsComposition : public ::testing::TestWithParam<OneLayerCase> {};

TEST_P(PictureAsComposition, RendersAndWarnsAsTheSameCompositionFile) {
    const OneLayerCase& c = GetParam();
    ScratchDir dir;
    writeTestPicture(dir / "pic.png", 60, 40);
    writeTestPicture(dir / "src.png", 30, 20, 1);
    writeTestPicture(dir / "drv.png", 60, 40, 2);
    // The effect object is left open here so that the layer references below can be added to it;
    // the "}}" in the writeText call closes the effect and then the layer.
    std::string layers = R"({"name": "Pic", "type": "footage", "source": "pic.png", "effect": {)";
    std::string below;
    std::vector<std::string> still{"render", dir / "pic.png", "-o", dir / "still.png"};
    // A picture given by option on the command line becomes a layer of its own in the file. That
    // layer is not visible, so it feeds the effect without being drawn into the frame, and the
    // effect refers to it by name.
    if (c.source) {
        layers += R"("layerToUse": "Src")";
        below += R"(, {"name": "Src", "type": "footage", "source": "src.png", "visible": false})";
        still.insert(still.end(), {"--source-layer", dir / "src.png"});
    }
    if (c.driver) {
        // The comma is needed only when the source entry stands before this one; without the test,
        // a case with just a driver would give invalid JSON.
        layers += std::string(c.source ? ", " : "") + R"("driverLayerToUse": "Drv")";
        below += R"(, {"name": "Drv", "type": "footage", "source": "drv.png", "visible": false})";
        still.insert(still.end(), {"--driver-layer", dir / "drv.png"});
    }
    writeText(dir / "one.json", R"({"composition": {"width": 60, "height": 40, "frameRate": 30, "duration": 1},
                                    "layers": [)" + layers + "}}" + below + "]}");
    std::vector<std::string> file{"render", dir / "one.json", "-o", dir / "file.png"};
    for (const std::string& set : c.sets) {
        still.insert(still.end(), {"--set", set});
        file.insert(file.end(), {"--set", set});
    }
    const RunResult a = runVoxtera(still);
    const RunResult b = runVoxtera(file);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(a.out, "wrote " + dir / "still.png" + " (60 x 40)\n");
    // Compares decoded pixels, not file bytes, so the PNG encoding plays no part.
    EXPECT_EQ(vmedia::loadImage(dir / "still.png").rgba, vmedia::loadImage(dir / "file.png").rgba);
    EXPECT_EQ(whatDoesNothing(a.err), whatDoesNothing(b.err)) << a.err << "\n" << b.err;
    // Equal lists could both be empty, so the count is checked too; it catches a warning that is
    // missing from both runs.
    EXPECT_EQ(whatDoesNothing(a.err).size(), c.doingNothing) << a.err;
}

// The cases with a count of 1 hold one setting or layer that does nothing: a blending mode on
// spheres, and a driver picture given while the layer driver isn't switched on. The lambda at the
// end names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureAsComposition,
    ::testing::Values(OneLayerCase{"defaults", {}, false, false, 0},
                      OneLayerCase{"spheres_with_a_blending_mode", {"objectType=Sphere", "blendingMode=Normal"},
                                   false, false, 1},
                      OneLayerCase{"a_source_layer", {"objectType=Grid"}, true, false, 0},
                      OneLayerCase{"a_driver_layer_read", {"enableLayerDriver=on", "applyDriverToZ=-300"}, false,
                                   true, 0},
                      OneLayerCase{"a_driver_layer_left_off", {}, true, true, 1}),
    [](const ::testing::TestParamInfo<OneLayerCase>& info) { return std::string(info.param.what); });

// "-" is standard output for one frame, whatever made it: the PNG alone, the
// very bytes the same frame has as a file.
TEST(StandardOutput, HoldsTheOneFramesPngAlone) {
    ScratchDir dir;
    writeTestPicture(dir / "pic.png", 60, 40);
    writeText(dir / "one.json", R"({"composition": {"width": 60, "height": 40, "frameRate": 30, "duration": 1},
        "layers": [{"name": "Pic", "type": "footage", "source": "pic.png", "effect": {"objectType": "Grid"}}]})");
    writeText(dir / "two.json", R"({"composition": {"width": 60, "height": 40, "frameRate": 30, "duration": 2},
        "layers": [{"name": "Pic", "type": "footage", "source": "pic.png", "effect": {}}]})");
    // Each input is the part of the command line between "render" and "-o", and each file is where
    // the same frame goes in the second run.
    const struct {
        std::vector<std::string> input;
        const char* file;
    } cases[] = {
        {{dir / "pic.png", "--set", "objectType=Grid"}, "still.png"},
        {{dir / "one.json"}, "one_####.png"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"render"};
        args.insert(args.end(), c.input.begin(), c.input.end());
        // Copied before "-o -" is added, so the two runs differ in their output alone.
        std::vector<std::string> toFile = args;
        toFile.insert(toFile.end(), {"-o", dir / c.file});
        args.insert(args.end(), {"-o", "-"});
        const RunResult piped = runVoxtera(args);
        ASSERT_EQ(piped.status, 0) << c.file << ": " << piped.err;
        ASSERT_EQ(runVoxtera(toFile).status, 0) << c.file;
        // The pattern one_####.png becomes one_0000.png for frame 0, while still.png is taken as
        // it stands.
        const std::string written = std::string(c.file) == "still.png" ? dir / "still.png" : dir / "one_0000.png";
        EXPECT_EQ(piped.out, readFile(written)) << c.file;
        EXPECT_FALSE(std::filesystem::exists(dir / "-")) << c.file;
    }
    // Two frames can't share one PNG stream, so the run is refused, and standard output must stay
    // empty so that a reader of the pipe gets no partial picture.
    const RunResult two = runVoxtera({"render", dir / "two.json", "-o", "-"});
    EXPECT_EQ(two.status, 2);
    EXPECT_NE(two.err.find("output - is standard output, which takes one PNG, and 2 frames are to be rendered"),
              std::string::npos)
        << two.err;
    EXPECT_EQ(two.out, "");
}

// A clip is a composition made on the command line too: its settings that do
// nothing are named as typed, as a picture's are.
TEST(ClipShot, NamesSettingsThatDoNothingAsTyped) {
    ScratchDir dir;
    const std::string clip = dir / "clip.mp4";
    // The clip is made by the ffmpeg command; when that fails or isn't installed the shell returns
    // non-zero and the test is skipped rather than failed.
    if (std::system(("ffmpeg -v error -f lavfi -i testsrc2=size=64x48:rate=24:duration=0.09 -pix_fmt yuv420p " +
                     clip + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no ffmpeg to make a clip";
    const std::vector<std::string> sets{"--set", "objectType=Sphere", "--set", "blendingMode=Normal"};
    // One frame is enough, as the warning concerns the settings and not the frames.
    std::vector<std::string> ofClip{"render", clip, "-o", dir / "c_####.png", "--frames", "0"};
    std::vector<std::string> ofPicture{"render", dir / "pic.png", "-o", dir / "pic_out.png"};
    writeTestPicture(dir / "pic.png", 64, 48);
    ofClip.insert(ofClip.end(), sets.begin(), sets.end());
    ofPicture.insert(ofPicture.end(), sets.begin(), sets.end());
    const RunResult c = runVoxtera(ofClip);
    const RunResult p = runVoxtera(ofPicture);
    ASSERT_EQ(c.status, 0) << c.err;
    ASSERT_EQ(p.status, 0) << p.err;
    // Both runs must print this same line, with the setting in the KEY=VALUE form given to --set.
    const std::string warning = "voxtera: warning: --set blendingMode=Normal has no effect: \"Blending Mode\" is "
                                "hidden under Object Type Sphere";
    EXPECT_NE(c.err.find(warning), std::string::npos) << c.err;
    EXPECT_NE(p.err.find(warning), std::string::npos) << p.err;
}

// Returns the first video stream's size, rate and frame count as one comma-separated line. ffprobe
// prints the fields in its own order and not in the order asked for, so width and height come
// first. The frame count is there because -count_frames reads the stream through. If the pipe
// can't be opened the result is empty, which fails the caller's comparison.
std::string probed(const std::string& video) {
    const std::string command = "ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                                "stream=r_frame_rate,nb_read_frames,width,height -of csv=p=0 " + video;
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    return out;
}

// A picture to a video is that video of one frame at a common 25 frames a
// second, told by the still's own line.
TEST(StillVideo, IsOneFrameAt25FramesASecond) {
    ScratchDir dir;
    writeTestPicture(dir / "pic.png", 64, 48);
    // Downsampling by 2 turns 64 x 48 into 32 x 24, the size expected both in the printed line and
    // in the video itself.
    const RunResult r = runVoxtera({"render", dir / "pic.png", "-o", dir / "still.mp4", "--downsample", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "wrote " + dir / "still.mp4" + " (32 x 24)\n");
    EXPECT_EQ(probed(dir / "still.mp4"), "32,24,25/1,1\n");
    EXPECT_EQ(listFolder(dir.path), (std::vector<std::string>{"pic.png", "still.mp4"}));  // no frame files left
}

}  // namespace
