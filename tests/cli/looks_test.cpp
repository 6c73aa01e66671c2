// Fit to the layer, looks (--settings, params --export) and versions, through the
// built `voxtera` as a user runs it.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "media/atomic_file.h"
#include "media/image_io.h"
#include "run_voxtera.h"
#include "temp_dir.h"

namespace {

// Runs the built command-line program on small inputs and judges it by exit status, by what it
// prints and by the PNGs it writes. The fit tests paint coloured marks on a layer, render it and
// look for the marks, or compare a still with the frames of a one-layer composition. The look
// tests send settings through an export and back, or feed in broken files and check the message.
// Tests that write files do so in their own temporary directory, where a later write to the same
// name replaces the earlier one, so the order of writing and running within a test matters.
const std::string kPlugin = VOXTERA_PLUGIN_FILE;

// Reads the bytes unchanged, so two PNGs compare equal only when they match byte for byte. A file
// that cannot be opened reads as an empty string, and two of those would compare equal, which is
// why the render statuses are asserted before images are compared.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that is destroyed at the end of the statement, so the text is flushed
// and closed before the next run reads it. An existing file of that name is truncated first.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Five marks on a transparent layer, each its own colour: the centre pixel and the
// corners the effect samples (it never samples the last column and row).
struct Mark {
    // Printed only when an expectation fails, to say which mark was not found.
    const char* name;
    // Each channel is either 0 or 255, because markNear only asks whether a channel is on or off.
    uint8_t r, g, b;
};
const Mark kCentre{"centre", 255, 255, 255}, kTopLeft{"top left", 255, 0, 0}, kTopRight{"top right", 0, 255, 0},
    kBottomLeft{"bottom left", 0, 0, 255}, kBottomRight{"bottom right", 255, 255, 0};

// Returns the path of the PNG it writes. The file name carries the size, as in marks_500x900.png,
// and the composition tests spell that name out as their layer source, so changing the pattern
// here breaks them.
std::string writeMarkedLayer(const TempDir& dir, int w, int h) {
    // The zero fill makes each pixel transparent black, so only the five marks are opaque.
    vmedia::RgbaImage img{w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 4, 0)};
    auto put = [&](int x, int y, const Mark& m) {
        // Rows are packed without padding, four bytes to a pixel. In a layer 720 wide, pixel (360,
        // 240) starts at byte (240 * 720 + 360) * 4 = 692640. The casts come before the
        // multiplication so that it is done in size_t.
        uint8_t* p = &img.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
        p[0] = m.r, p[1] = m.g, p[2] = m.b, p[3] = 255;
    };
    put(w / 2, h / 2, kCentre);
    put(0, 0, kTopLeft);
    // The right and bottom marks sit one pixel in from the edge, at column 718 of a layer 720
    // wide, since a mark in the last column would not be sampled.
    put(w - 2, 0, kTopRight);
    put(0, h - 2, kBottomLeft);
    put(w - 2, h - 2, kBottomRight);
    const std::string path = dir / ("marks_" + std::to_string(w) + "x" + std::to_string(h) + ".png");
    vmedia::writeFileAtomically(path, vmedia::encodePng(img));
    return path;
}

// Whether a drawn pixel within `reach` of (x, y) carries the mark's colour
// (channels above half the brightest one).
bool markNear(const vmedia::RgbaImage& frame, int x, int y, const Mark& m, int reach) {
    // Scans a square of 2 * reach + 1 pixels a side, so a reach of 1 looks at nine pixels and
    // forgives a mark that lands one pixel off.
    for (int yy = y - reach; yy <= y + reach; ++yy)
        for (int xx = x - reach; xx <= x + reach; ++xx) {
            // At a frame corner part of the square lies outside the image; those positions are
            // skipped before the pixel pointer is formed.
            if (xx < 0 || yy < 0 || xx >= frame.width || yy >= frame.height) continue;
            const uint8_t* p = &frame.rgba[(size_t(yy) * size_t(frame.width) + size_t(xx)) * 4];
            const int top = std::max({p[0], p[1], p[2]});
            // Transparent and nearly black pixels are passed over, as the ratio test below would
            // read a colour into very faint values.
            if (p[3] == 0 || top < 16) continue;
            // Compares the pattern of strong channels, not their values, so a dimmed mark still
            // matches. A pixel of (200, 90, 10) has top 200: 400 > 200 is true, 180 > 200 and 20 >
            // 200 are false, which gives red only and matches the top left mark.
            if ((p[0] * 2 > top) == (m.r > 0) && (p[1] * 2 > top) == (m.g > 0) && (p[2] * 2 > top) == (m.b > 0))
                return true;
        }
    return false;
}

// Takes the arguments by value and appends a --set pair for each entry in the given order; an
// empty list returns them unchanged.
std::vector<std::string> withSets(std::vector<std::string> args, const std::vector<std::string>& sets) {
    for (const std::string& s : sets) args.insert(args.end(), {"--set", s});
    return args;
}

TEST(Looks, FitPutsTheLayersCentreAndCornersOnTheFrames) {
    struct Size {
        int w, h;
    };
    // Wide and tall shapes are both covered, so a fit that only worked from the width or only from
    // the height would lose corner marks in one of them.
    const Size sizes[] = {{720, 480}, {1280, 720}, {1920, 1080}, {500, 900}};
    TempDir dir;
    for (const Size& s : sizes) {
        const std::string input = writeMarkedLayer(dir, s.w, s.h), output = dir / "fit.png";
        // Spheres of one cell each: this Mesa drops a point sprite half a pixel from the left edge.
        RunResult r = runVoxtera({"--plugin", kPlugin, "render", input, "-o", output, "--fit", "--set",
                                  "objectType=Sphere", "--set", "sphereXDownsample=1", "--set", "sphereYDownsample=1",
                                  "--set", "sphereSize=1", "--set", "blendingMode=Normal", "--set", "brightness=100"});
        ASSERT_EQ(r.status, 0) << r.err;
        const vmedia::RgbaImage frame = vmedia::loadImage(output);
        ASSERT_EQ(frame.width, s.w);
        ASSERT_EQ(frame.height, s.h);
        // The corners are looked for at the frame's own corners, although the right and bottom
        // marks were painted one pixel further in. With a reach of 1 the search in a frame 720
        // wide covers columns 718 and 719.
        const struct {
            int x, y;
            const Mark& mark;
        } expected[] = {{s.w / 2, s.h / 2, kCentre},
                        {0, 0, kTopLeft},
                        {s.w - 1, 0, kTopRight},
                        {0, s.h - 1, kBottomLeft},
                        {s.w - 1, s.h - 1, kBottomRight}};
        for (const auto& e : expected)
            EXPECT_TRUE(markNear(frame, e.x, e.y, e.mark, 1)) << s.w << " x " << s.h << ": " << e.mark.name;
    }
}

TEST(Looks, FitInACompositionFramesAsOnAStill) {
    TempDir dir;
    const std::string input = writeMarkedLayer(dir, 500, 900);
    // The source is a bare file name, found because the composition lies in the same directory as
    // the layer. The effect block has to repeat the settings given to the still below, or the two
    // images would differ for reasons other than the fit.
    writeText(dir / "shot.json", R"({"composition": {"width": 500, "height": 900, "frameRate": 24, "duration": 1},
        "layers": [{"name": "plate", "type": "footage", "source": "marks_500x900.png",
                    "effect": {"fit": true, "pointSize": 1, "blendingMode": "Normal"}}]})");
    RunResult still = runVoxtera({"--plugin", kPlugin, "render", input, "-o", dir / "still.png", "--fit", "--set",
                                  "pointSize=1", "--set", "blendingMode=Normal"});
    ASSERT_EQ(still.status, 0) << still.err;
    RunResult shot = runVoxtera({"--plugin", kPlugin, "render", dir / "shot.json", "-o", dir / "f####.png"});
    ASSERT_EQ(shot.status, 0) << shot.err;
    // The run of # in the output name becomes the frame number padded to four digits, starting at
    // 0, so a duration of 1 leaves f0000.png.
    EXPECT_EQ(slurp(dir / "f0000.png"), slurp(dir / "still.png"));
}

TEST(Looks, FitFollowsAKeyedViewAngle) {
    TempDir dir;
    const std::string input = writeMarkedLayer(dir, 64, 48);
    // Key times count frames: with keys at 0 and 1 and a duration of 2, frame 0 is seen at 30
    // degrees and frame 1 at 90, with nothing in between to interpolate.
    writeText(dir / "shot.json", R"({"composition": {"width": 64, "height": 48, "frameRate": 24, "duration": 2},
        "layers": [{"name": "plate", "type": "footage", "source": "marks_64x48.png",
                    "effect": {"fit": true, "objectType": "Sphere", "viewAngle": {"keys": [[0, 30], [1, 90]]}}}]})");
    RunResult shot = runVoxtera({"--plugin", kPlugin, "render", dir / "shot.json", "-o", dir / "f####.png"});
    ASSERT_EQ(shot.status, 0) << shot.err;
    const struct {
        const char* angle;
        std::string frame;
    } cases[] = {{"30", "f0000.png"}, {"90", "f0001.png"}};
    // Each frame is compared with a still rendered at that frame's constant angle. A fit worked
    // out once from the first key would pass for 30 and fail for 90.
    for (const auto& c : cases) {
        RunResult still = runVoxtera({"--plugin", kPlugin, "render", input, "-o", dir / "still.png", "--fit", "--set",
                                      "objectType=Sphere", "--set", std::string("viewAngle=") + c.angle});
        ASSERT_EQ(still.status, 0) << still.err;
        EXPECT_EQ(slurp(dir / c.frame), slurp(dir / "still.png")) << "view angle " << c.angle;
    }
}

TEST(Looks, ExportedLookRendersAsTheSetsItCameFrom) {
    // The sets mix spellings on purpose to be normalised: a choice in lower case, a choice by
    // number, a colour in hex and fractions. The last one also sets viewAngle to 45, its default,
    // which the export has to leave out.
    const std::vector<std::vector<std::string>> cases = {
        {"objectType=Sphere", "sphereSize=5", "enableFog=on", "fogColor=#ff8000", "rotationY=40.25"},
        {"objectType=grid", "twistX=90", "wrapY=-30", "blendingMode=1"},
        {"objectType=Point", "spreadZ=300", "spreadPhase=2.5", "pointSize=2", "viewAngle=45"},
    };
    TempDir dir;
    const std::string input = VOXTERA_SOURCE_DIR "/examples/photo.png";
    for (const std::vector<std::string>& sets : cases) {
        // The path goes from sets to exported text to look.json, and then the same picture is
        // rendered once from the sets and once from the look.
        RunResult exported = runVoxtera(withSets({"--plugin", kPlugin, "params", "--export"}, sets));
        ASSERT_EQ(exported.status, 0) << exported.err;
        EXPECT_EQ(exported.out.find("\"viewAngle\""), std::string::npos) << "a default is not exported";
        writeText(dir / "look.json", exported.out);
        RunResult bySets =
            runVoxtera(withSets({"--plugin", kPlugin, "render", input, "-o", dir / "sets.png", "--downsample", "2"}, sets));
        RunResult byLook = runVoxtera({"--plugin", kPlugin, "render", input, "-o", dir / "look.png", "--downsample",
                                       "2", "--settings", dir / "look.json"});
        ASSERT_EQ(bySets.status, 0) << bySets.err;
        ASSERT_EQ(byLook.status, 0) << byLook.err;
        EXPECT_EQ(slurp(dir / "look.png"), slurp(dir / "sets.png")) << exported.out;
        // Exporting the look again has to give the same text, so an export is a fixed point and
        // loses nothing on a second trip.
        RunResult again = runVoxtera({"--plugin", kPlugin, "params", "--export", "--settings", dir / "look.json"});
        EXPECT_EQ(again.out, exported.out);
    }
}

TEST(Looks, ExportOfTheDefaultsIsEmpty) {
    // The first entry spells out its type because the type of the braced list is deduced from it;
    // the second then converts to the same type. An explicit set to a default counts the same as
    // no set at all.
    for (const std::vector<std::string>& sets :
         {std::vector<std::string>{}, {"viewAngle=45", "objectType=Point", "fogColor=#000000"}}) {
        RunResult r = runVoxtera(withSets({"--plugin", kPlugin, "params", "--export"}, sets));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "{}\n");
    }
}

TEST(Looks, SetsComeAfterTheLook) {
    TempDir dir;
    writeText(dir / "look.json", "{\"objectType\": \"Sphere\", \"sphereSize\": 5}");
    // Both sources give sphereSize, 5 in the look and 7 on the command line. The 7 has to win
    // while objectType, which only the look gives, survives.
    RunResult r = runVoxtera({"--plugin", kPlugin, "params", "--export", "--settings", dir / "look.json", "--set",
                              "sphereSize=7"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "{\n  \"objectType\": \"Sphere\",\n  \"sphereSize\": 7\n}\n");
}

// A look's value written as the text --set takes reads as that --set does.
TEST(Looks, ALooksTextValuesReadAsTheSameSets) {
    struct Case {
        const char* field;
        const char* text;
    };
    const Case cases[] = {
        {"objectType", "3"},      {"objectType", "vertical lines"}, {"viewAngle", "60"},
        {"viewAngle", "12.5"},    {"enableFog", "on"},              {"enableFog", "TRUE"},
        {"fogColor", "#FF8000"},  {"fogColor", "255,128,0"},        {"fogColor", "white"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string set = std::string(c.field) + "=" + c.text;
        writeText(dir / "look.json", std::string("{\"") + c.field + "\": \"" + c.text + "\"}");
        const RunResult fromLook = runVoxtera({"--plugin", kPlugin, "params", "--export", "--settings", dir / "look.json"});
        const RunResult fromSet = runVoxtera({"--plugin", kPlugin, "params", "--export", "--set", set});
        EXPECT_EQ(fromLook.status, 0) << set << ": " << fromLook.err;
        EXPECT_EQ(fromSet.status, 0) << set << ": " << fromSet.err;
        // Guards the comparison that follows: if both forms were ignored, both exports would be
        // empty objects and would agree. For this reason each case needs a value that differs from
        // the default, such as 60 for viewAngle where the default is 45.
        EXPECT_NE(fromSet.out, "{}\n") << set;
        EXPECT_EQ(fromLook.out, fromSet.out) << set;
    }
}

TEST(Looks, BadLooksAreRefusedWithThePlace) {
    struct Case {
        const char* text;
        // Part of the message only, since the full one starts with the path of the temporary
        // directory.
        std::string mustSay;
    };
    const Case cases[] = {
        {"{\"viewAngle\": {\"keys\": [[0, 30], [24, 60]]}}", "look.json:1:15: viewAngle: a look holds one value"},
        {"{\"enableLayerDriver\": true,\n \"driverLayerToUse\": null}", "look.json:2:2: driverLayerToUse: layers are not part"},
        {"{\"objectType\": \"Cube\"}", "\"Cube\" is not a choice of objectType; choices: Point, Sphere"},
        {"{\"viewAngel\": 30}", "did you mean \"viewAngle\"?"},
        {"{\"viewAngle\": 500}", "500 is outside the valid range of viewAngle: 1 to 179"},
        {"{\"fit\": \"yes\"}", "fit: expected true or false"},
        {"[1, 2]", "a look is an object"},
        {"{\"viewAngle\": 30,}", "look.json:1:18: malformed JSON"},
        {"{\"viewAngle\": 1e400}", "look.json:1:15: viewAngle: 1e400 is beyond the range of numbers"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        writeText(dir / "look.json", c.text);
        RunResult r = runVoxtera({"--plugin", kPlugin, "params", "--export", "--settings", dir / "look.json"});
        EXPECT_EQ(r.status, 2) << c.text;
        // Nothing may reach standard output on a refusal, so a caller who redirects the export
        // into a file does not get half a look.
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find(c.mustSay), std::string::npos) << c.text << "\n" << r.err;
    }
}

TEST(Looks, ALookAndACompositionsEffectSayTheSameOfABadValue) {
    TempDir dir;
    // Only the file is needed here, as the composition names it itself, so the returned path is
    // dropped.
    writeMarkedLayer(dir, 8, 8);
    writeText(dir / "look.json", "{\"sphereSize\": -4}");
    writeText(dir / "shot.json", R"({"composition": {"width": 8, "height": 8, "frameRate": 24, "duration": 1},
        "layers": [{"name": "plate", "type": "footage", "source": "marks_8x8.png", "effect": {"sphereSize": -4}}]})");
    RunResult look = runVoxtera({"--plugin", kPlugin, "params", "--export", "--settings", dir / "look.json"});
    RunResult shot = runVoxtera({"--plugin", kPlugin, "render", dir / "shot.json", "-o", dir / "f####.png"});
    EXPECT_EQ(look.status, 2);
    EXPECT_EQ(shot.status, 2);
    // The text in front of the value names the file and place, which differ between the two runs.
    // Cutting both messages at the value leaves the part that has to be identical, through to the
    // end of the output.
    const size_t inLook = look.err.find("-4 is"), inShot = shot.err.find("-4 is");
    ASSERT_NE(inLook, std::string::npos) << look.err;
    ASSERT_NE(inShot, std::string::npos) << shot.err;
    EXPECT_EQ(look.err.substr(inLook), shot.err.substr(inShot));
}

TEST(Looks, ALooksValueThatDoesNothingIsWarnedOfByTheFile) {
    TempDir dir;
    const std::string input = writeMarkedLayer(dir, 16, 12);
    // The look sets a sphere size without choosing spheres, so the object type stays at its
    // default, Point, where the size does nothing.
    writeText(dir / "look.json", "{\"sphereSize\": 8}");
    for (bool strict : {false, true}) {
        std::vector<std::string> args = {"--plugin", kPlugin, "render", input, "-o", dir / "out.png", "--settings",
                                         dir / "look.json"};
        if (strict) args.push_back("--strict");
        RunResult r = runVoxtera(args);
        EXPECT_EQ(r.status, strict ? 2 : 0) << r.err;
        // The join with the directory yields the full path of look.json followed by the rest of
        // the message, so this also checks that the warning names the file. It is expected in both
        // runs; only the status differs.
        EXPECT_NE(r.err.find(dir / "look.json: sphereSize has no effect"), std::string::npos) << r.err;
    }
}

TEST(Looks, VersionNamesTheProjectAndThePlugin) {
    RunResult r = runVoxtera({"--plugin", kPlugin, "--version"});
    ASSERT_EQ(r.status, 0) << r.err;
    // A search backwards from position 0 can only match at the very start, so this tests that the
    // output begins with the project's version line.
    EXPECT_EQ(r.out.rfind("voxtera " VOXTERA_PROJECT_VERSION "\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("PiPL version 2.0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Voxtera  V2.01"), std::string::npos) << r.out;
}

TEST(Looks, PluginChosenAfterTheSubcommandOrByTheEnvironment) {
    const std::string missing = "/nonexistent/elsewhere/Voxtera.so";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"info", "--plugin", missing}, {"params", "--plugin", missing, "--export"}}) {
        RunResult r = runVoxtera(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(missing), std::string::npos) << r.err;
    }
    // Changes the environment of the test process, which the program inherits when it is started.
    // It is removed right after the two runs so that later tests in this process do not pick up
    // the missing plug-in.
    setenv("VOXTERA_PLUGIN", missing.c_str(), 1);
    RunResult byEnvironment = runVoxtera({"info"});
    RunResult optionWins = runVoxtera({"info", "--plugin", kPlugin});
    unsetenv("VOXTERA_PLUGIN");
    EXPECT_EQ(byEnvironment.status, 2);
    EXPECT_NE(byEnvironment.err.find(missing), std::string::npos) << byEnvironment.err;
    // The variable still named the missing file during this run, so success shows that the option
    // takes precedence over the environment.
    EXPECT_EQ(optionWins.status, 0) << optionWins.err;
}

}  // namespace
