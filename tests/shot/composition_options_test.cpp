// --set, --settings and --fit over a composition file: constant values over the
// file's own for the whole shot, framed as the file's own "fit" frames.
#include <gtest/gtest.h>

#include <filesystem>

#include "media/image_io.h"
#include "test_support.h"

namespace {

// The argument is pasted in directly after the rotationY entry, so it must be empty or begin with
// a comma. The keys turn the photo by 30 degrees between frames 0 and 1, which makes those two
// frames differ.
std::string shot(const std::string& effect) {
    return R"({"composition": {"width": 64, "height": 48, "frameRate": 24, "duration": 2},
  "layers": [{"name": "Photo", "type": "footage", "source": "photo.png",
              "effect": {"rotationY": {"keys": [[0, 0], [1, 30]]})" +
           effect + "}}]}";
}

class CompositionOptionsTest : public ::testing::Test {
protected:
    // plain.json has only the rotation. written.json adds the values that the options are later
    // expected to reproduce. The photo differs from the 64 by 48 composition in both size and
    // shape, so "fit" has something to frame.
    void SetUp() override {
        writeTestPicture(dir / "photo.png", 80, 40);
        writeText(dir / "plain.json", shot(""));
        writeText(dir / "written.json", shot(R"(, "objectType": "Sphere", "sphereSize": 20, "fit": true)"));
    }
    // The frames' pixels; an empty list when the render failed.
    std::vector<std::vector<uint8_t>> frames(const std::string& comp, const std::string& name,
                                             std::vector<std::string> extra) {
        // The #### in the output name becomes the frame number in four digits, which is how the
        // files are found again below.
        std::vector<std::string> args{"render", dir / comp, "-o", dir / (name + "_####.png")};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult r = runVoxtera(args);
        EXPECT_EQ(r.status, 0) << r.err;
        // This function returns a value, and a fatal GoogleTest assertion needs a void function.
        // The failure is therefore recorded above and the empty list is returned by hand.
        if (r.status != 0) return {};
        std::vector<std::vector<uint8_t>> out;
        // The composition has 48 frames, but the keys move only between 0 and 1, so these two are
        // enough to compare.
        for (int f = 0; f < 2; ++f) out.push_back(vmedia::loadImage(dir / (name + "_000" + std::to_string(f) + ".png")).rgba);
        return out;
    }
    ScratchDir dir;
};

TEST_F(CompositionOptionsTest, ConstantValuesEqualTheSameValuesWrittenInTheFile) {
    const auto written = frames("written.json", "written", {});
    // Stops the test after a failed render, since both frames are indexed next.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_NE(written[0], written[1]);  // the file's own keys still move
    // Without this the comparisons below could pass even if the options changed nothing.
    EXPECT_NE(frames("plain.json", "plain", {}), written);

    // The look says 45 while the expected picture was made with 20, so the second case matches
    // only if --set wins over --settings.
    writeText(dir / "look.json", R"({"objectType": "Sphere", "sphereSize": 45, "fit": true})");
    struct Case {
        const char* what;
        std::vector<std::string> options;
    } cases[] = {
        {"--set and --fit", {"--set", "objectType=Sphere", "--set", "sphereSize=20", "--fit"}},
        {"a look, then --set over it", {"--settings", dir / "look.json", "--set", "sphereSize=20"}},
    };
    // Compares the pixels of both frames, so the file's own rotation keys have to survive the
    // options as well.
    for (const Case& c : cases) EXPECT_EQ(frames("plain.json", "given", c.options), written) << c.what;
    // Over a value the file gives, the option wins.
    writeText(dir / "other.json", shot(R"(, "objectType": "Point", "sphereSize": 70)"));
    // The file's Point and 70 both have to give way. The file has no "fit", so the framing comes
    // from --fit alone.
    EXPECT_EQ(frames("other.json", "over", {"--set", "objectType=Sphere", "--set", "sphereSize=20", "--fit"}), written);
}

TEST_F(CompositionOptionsTest, RefusalsNameTheControlAndWhatItAllows) {
    writeText(dir / "keyed.json", shot(R"(, "fit": true)"));
    // The second key is spelled with an escape for the letter S, so the two match only once they
    // are decoded. The message points at column 20, where that second key begins.
    writeText(dir / "twice.json", R"({"sphereSize": 45, "sphere\u0053ize": 20})");
    struct Case {
        std::vector<std::string> options;
        // A part of the error text, not all of it.
        const char* message;
    } cases[] = {
        {{"--set", "sphereSize=-5"},
         "--set sphereSize=-5: sphereSize (\"Sphere Size\") takes a number from 1 to 10000; -5 is outside that range"},
        {{"--set", "objectType=Cube"}, "objectType (\"Object Type\") has no choice \"Cube\"; choices: Point, Sphere"},
        {{"--set", "sphereSise=3"}, "unknown key \"sphereSise\"; did you mean sphereSize"},
        {{"--settings", dir / "none.json"}, "none.json: cannot read the look"},
        {{"--settings", dir / "twice.json"}, "twice.json:1:20: sphereSize: this key is given twice in the same object"},
        {{"--source-layer", dir / "photo.png"}, "--source-layer and --driver-layer apply to a single picture"},
    };
    for (const Case& c : cases) {
        // The output folder does not exist beforehand, so its absence afterwards shows that the
        // refusal came before anything was created for the output.
        std::vector<std::string> args{"render", dir / "plain.json", "-o", dir / "out/f_####.png"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult r = runVoxtera(args);
        // Status 2 is what each refusal in this table has to end with.
        EXPECT_EQ(r.status, 2) << c.message << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out")) << c.message;
    }
}

TEST_F(CompositionOptionsTest, SettingsThatDoNothingAreWarnedOfOrRefusedWithStrict) {
    const std::vector<std::string> args{"render", dir / "plain.json", "-o", dir / "w_####.png", "--set",
                                        "objectType=Sphere", "--set", "blendingMode=Normal"};
    const RunResult warned = runVoxtera(args);
    // Without --strict the setting is only reported and the render still succeeds.
    EXPECT_EQ(warned.status, 0) << warned.err;
    EXPECT_NE(warned.err.find("plain.json: --set blendingMode has no effect: \"Blending Mode\" is hidden under "
                              "Object Type Sphere"),
              std::string::npos)
        << warned.err;
    std::vector<std::string> strict = args;
    // Element 3 is the output path, after "render", the file and "-o". It needs a new name because
    // the first run has already written its w_ frames; the check for s_0000.png then speaks only
    // of the strict run.
    strict[3] = dir / "s_####.png";
    strict.push_back("--strict");
    EXPECT_EQ(runVoxtera(strict).status, 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "s_0000.png"));
}

// The values are checked with no plug-in loaded: a plug-in file that cannot load
// is only met where a frame is rendered.
TEST_F(CompositionOptionsTest, SetValuesAreCheckedWithNoPlugInLoaded) {
    // An empty file exists at the path but is no library, so the failure comes when it is loaded,
    // not when it is looked for.
    writeText(dir / "unloadable.so", "");
    // The first two cases have bad values and must be refused for the value, with no word of the
    // plug-in needed. The last two have good values, so they get as far as loading and fail there.
    // Both kinds are tried with and without --jobs.
    struct Case {
        std::vector<std::string> options;
        const char* message;
    } cases[] = {
        {{"--set", "viewAngle=500"},
         "--set viewAngle=500: viewAngle (\"View Angle\") takes a number from 1 to 179; 500 is outside that range"},
        {{"--set", "fogColor=#12345", "--jobs", "2"}, "--set fogColor=#12345: fogColor (\"Fog Color\") takes a colour"},
        {{"--set", "viewAngle=50"}, "cannot load plug-in"},
        {{"--set", "viewAngle=50", "--jobs", "2"}, "cannot load plug-in"},
    };
    for (const Case& c : cases) {
        // --plugin goes before the command word, while the options of the render follow it.
        std::vector<std::string> args{"--plugin", dir / "unloadable.so", "render", dir / "plain.json",
                                      "-o",       dir / "out/f_####.png"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult r = runVoxtera(args);
        // Any failing status will do, because the table mixes refused values with a plug-in that
        // cannot load; the message tells them apart.
        EXPECT_NE(r.status, 0) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Looks for the frame only and makes no claim about the folder.
        EXPECT_FALSE(std::filesystem::exists(dir / "out/f_0000.png")) << c.message;
    }
}

}  // namespace
