// `voxtera params --describe`, the TEXT filter, the table widths, and the
// warnings of `render` for settings that do nothing, as a user runs them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdlib.h>
#include <sys/stat.h>

#include <sstream>

#include "media/atomic_file.h"
#include "media/image_io.h"
#include "run_voxtera.h"
#include "temp_dir.h"

namespace {

using nlohmann::json;

// Checks what the program says about its controls and whether that agrees with what it does. The
// first half runs the params subcommand and compares single output lines or parsed JSON, including
// a cross-check of the stated relevance of each control against what is hidden for each object
// type and blending mode. The second half renders tiny images with settings that do nothing, once
// plainly and once with --strict, and compares the warnings. Most cases are tables of parameters,
// so a new case usually means a new row and no new code.
const std::string kPlugin = VOXTERA_PLUGIN_FILE;

// Puts the plug-in option and the subcommand in front of the given arguments, so callers write
// only what follows params.
RunResult params(std::vector<std::string> args) {
    args.insert(args.begin(), {"--plugin", kPlugin, "params"});
    return runVoxtera(args);
}

// Line ends are dropped and a final newline adds no extra entry: "a\n\nb\n" gives "a", "" and "b",
// and empty text gives no lines. The row counts and the exact comparisons of warnings below rely
// on this.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The whole line has to be equal, leading blanks and column padding included, so a change of
// layout in the program fails here as well.
bool hasLine(const std::string& text, const std::string& line) {
    for (const std::string& l : linesOf(text))
        if (l == line) return true;
    return false;
}

struct DescribeCase {
    std::vector<std::string> args;
    // Order is not checked, and the output may hold other lines besides these.
    std::vector<std::string> lines;  // whole lines the output must hold
};

class Describe : public testing::TestWithParam<DescribeCase> {};

TEST_P(Describe, PrintsTheControlWithWhatItMattersFor) {
    RunResult r = params(GetParam().args);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& line : GetParam().lines) EXPECT_TRUE(hasLine(r.out, line)) << line << "\n" << r.out;
}

// The rows also cover the ways to name a control: by field, by display name in any case, by group
// and name as in "Transform / Scale", and by index. Index 9 is the end of a group, which has no
// name of its own and is described through the group it closes. The --set options change the value
// and the "now" line, while "matters for" and the default stay independent of them.
INSTANTIATE_TEST_SUITE_P(
    Controls, Describe,
    testing::Values(
        // Hidden for Points, the default object type: the reference names where it does matter.
        DescribeCase{{"--describe", "sphereSize"},
                     {"Sphere Size  (sphereSize)", "  matters for   Sphere", "  now           hidden, so it has no effect",
                      "  default       6"}},
        DescribeCase{{"--describe", "SHINE", "--set", "objectType=Surface"},
                     {"Shine  (shine)", "  matters for   Sphere, Surface", "  now           shown"}},
        DescribeCase{{"--describe", "brightness", "--set", "blendingMode=Normal"},
                     {"  matters for   Point, Surface, Grid, Vertical Lines, Horizontal Lines with Blending Mode Add",
                      "  now           hidden, so it has no effect"}},
        DescribeCase{{"--describe", "gridSize"}, {"  matters for   Grid, Vertical Lines, Horizontal Lines"}},
        DescribeCase{{"--describe", "viewAngle", "--set", "viewAngle=30"},
                     {"  value         30", "  default       45", "  valid range   1 to 179",
                      "  matters for   every object type and blending mode"}},
        DescribeCase{{"--describe", "Transform / Scale"}, {"Scale", "  control       41, groupStart in Transform"}},
        DescribeCase{{"--describe", "9"}, {"(end of Point Options)", "  Closes the group Point Options."}}));

TEST(DescribeRefusal, NamesTheCloseField) {
    RunResult r = params({"--describe", "sphereSzie"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty()) << r.out;
    // The message has to repeat the text as typed and also offer the field it resembles.
    EXPECT_NE(r.err.find("sphereSzie"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("did you mean sphereSize"), std::string::npos) << r.err;
}

TEST(DescribeJson, IsTheControlsObjectWithDescriptionAndMattersFor) {
    RunResult r = params({"--describe", "sphereSize", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json c = json::parse(r.out);
    EXPECT_EQ(c["field"], "sphereSize");
    // Compared as parsed values, so spacing and the order of keys do not matter, but the order of
    // the blending modes does.
    EXPECT_EQ(c["mattersFor"], json::parse(R"([{"objectType": "Sphere", "blendingModes": ["Normal", "Add"]}])"));
    EXPECT_NE(c["description"].get<std::string>().find("Radius"), std::string::npos);
}

TEST(ListingJson, EveryControlHasADescriptionAndWhereItMatters) {
    RunResult r = params({"--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json all = json::parse(r.out);
    // Asserted rather than expected, because the entries at fixed positions below are read without
    // a check. A control added to the plug-in changes this count and the line count of the wide
    // listing.
    ASSERT_EQ(all.size(), 166u);
    for (const json& c : all) {
        EXPECT_FALSE(c["description"].get<std::string>().empty()) << c["index"];
        EXPECT_FALSE(c["mattersFor"].empty()) << c["index"];
    }
    EXPECT_EQ(all[3]["mattersFor"].size(), 5u);  // Brightness: every type but Sphere
    // The first entry lists only Add, which matches the reference text saying that Brightness is
    // hidden under Normal.
    EXPECT_EQ(all[3]["mattersFor"][0]["blendingModes"], json::parse(R"(["Add"])"));
}

// What the reference says a control matters for is what the host hides once the
// plug-in has seen the object type and blending mode.
TEST(MattersFor, AgreesWithWhatThePluginHidesUnderEveryCombination) {
    // Six types times two modes make twelve runs, each judging the complete list of controls. The
    // object type and mode are set first, so the hidden flags in the JSON are those of that
    // combination.
    for (const char* type : {"Point", "Sphere", "Surface", "Grid", "Vertical Lines", "Horizontal Lines"}) {
        for (const char* mode : {"Normal", "Add"}) {
            RunResult r = params({"--json", "--set", std::string("objectType=") + type, "--set",
                                  std::string("blendingMode=") + mode});
            ASSERT_EQ(r.status, 0) << r.err;
            // Works as a stack that follows the nesting while the controls are read in order, so
            // it depends on group starts and ends being balanced in the listing.
            std::vector<bool> open;  // per open group: hidden, itself or through a group around it
            for (const json& c : json::parse(r.out)) {
                // Read before the stack changes, so a group's end still counts as inside the group
                // it closes. A control in a hidden group may carry no hidden flag of its own, and
                // this is what marks it as out of sight.
                const bool inHidden = !open.empty() && open.back();
                if (c["kind"] == "groupEnd") open.pop_back();
                const bool hostHides = c["hidden"].get<bool>() || inHidden;
                // Pushed only after the start itself has been judged. The combined value is
                // stored, so a visible group inside a hidden one is recorded as hidden too, and
                // looking at the innermost entry is enough.
                if (c["kind"] == "groupStart") open.push_back(hostHides);
                bool matters = false;
                // True as soon as an entry for this object type lists this mode. A type without an
                // entry leaves it false, which has to go with a hidden control.
                for (const json& entry : c["mattersFor"])
                    if (entry["objectType"] == type)
                        for (const json& m : entry["blendingModes"]) matters = matters || m == mode;
                EXPECT_EQ(matters, !hostHides) << c["index"] << " under " << type << ", " << mode;
            }
        }
    }
}

struct FilterCase {
    std::string text;
    std::vector<std::string> fields;  // the control rows, in order
};

class Filter : public testing::TestWithParam<FilterCase> {};

TEST_P(Filter, ListsOnlyTheMatchingControls) {
    RunResult r = params({GetParam().text});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> fields;
    const std::vector<std::string> lines = linesOf(r.out);
    // Row 0 is the header. In the other rows the first two cells hold no blanks, so splitting at
    // white space finds the index and the field even where later cells, such as choice names, do
    // contain blanks.
    for (size_t i = 1; i < lines.size(); ++i) {
        std::istringstream cells(lines[i]);
        std::string index, field;
        cells >> index >> field;
        fields.push_back(field);
    }
    EXPECT_EQ(fields, GetParam().fields) << r.out;
}

// Matching ignores case, as FOG shows. A group row prints its name in brackets in the field
// column, hence "[Fog]" ahead of the controls of that group.
INSTANTIATE_TEST_SUITE_P(
    Texts, Filter,
    testing::Values(FilterCase{"downsample",
                               {"pointXDownsample", "pointYDownsample", "sphereXDownsample", "sphereYDownsample",
                                "surfaceXDownsample", "surfaceYDownsample", "gridXDownsample", "gridYDownsample"}},
                    FilterCase{"FOG", {"[Fog]", "enableFog", "fogColor", "fogStartingDepth", "fogEndingDepth"}},
                    // A name fragment: "Custom Shutter Angle" and "View Angle".
                    FilterCase{"angle", {"viewAngle", "customShutterAngle"}}));

TEST(FilterRefusal, SaysNothingMatched) {
    RunResult r = params({"zzzz"});
    // A filter that matches nothing is an error with status 2, not an empty table, so a script can
    // tell a typo from a result.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("\"zzzz\""), std::string::npos) << r.err;
}

TEST(Listing, FitsAHundredColumnsAndWideHasEveryColumn) {
    // The longest choice name in the value column.
    RunResult narrow = params({"--set", "objectType=Horizontal Lines"});
    ASSERT_EQ(narrow.status, 0) << narrow.err;
    // Every row is measured, not just the one with the long value, since one wide cell can push
    // out the columns after it.
    for (const std::string& line : linesOf(narrow.out)) EXPECT_LE(line.size(), 100u) << line;
    EXPECT_TRUE(hasLine(narrow.out, "  1  objectType                 Horizontal Lines  Point    6 choices"))
        << narrow.out;

    RunResult wide = params({"--wide"});
    ASSERT_EQ(wide.status, 0) << wide.err;
    const std::vector<std::string> lines = linesOf(wide.out);
    // One header line and the 166 controls.
    ASSERT_EQ(lines.size(), 167u);
    for (const char* column : {"name", "kind", "group", "slider", "disk", "flags"})
        EXPECT_NE(lines[0].find(column), std::string::npos) << column;
}

// ---- render: settings without effect ----

struct WarningCase {
    const char* what;
    // An argument that is exactly DRIVER is replaced by the path of the input image, because the
    // path is known only once the test has its temporary directory.
    std::vector<std::string> args;
    // Written without the "voxtera: warning: " prefix, which the test adds. DRIVER inside the text
    // is replaced by the same path as in the arguments.
    std::vector<std::string> warnings;  // the warning lines, in order; none for a clean run
};

class Warnings : public testing::TestWithParam<WarningCase> {};

// Each case runs twice. The plain run has to print the warnings, succeed and write the image; the
// strict run has to print the same warnings and one closing line, fail with status 2 and write
// nothing. A case without warnings has to succeed both times.
TEST_P(Warnings, AreOneLineEachAndStrictRefusesThem) {
    TempDir dir;
    const std::string input = dir / "in.png";
    vmedia::writeFileAtomically(input, vmedia::encodePng(vmedia::RgbaImage{8, 8, std::vector<uint8_t>(8 * 8 * 4, 200)}));
    for (bool strict : {false, true}) {
        // The two runs write to different names, so the image left by the plain run cannot be
        // mistaken for output of the strict one.
        const std::string output = dir / (strict ? "strict.png" : "out.png");
        std::vector<std::string> args = {"--plugin", kPlugin, "render", input, "-o", output};
        for (const std::string& a : GetParam().args) args.push_back(a == "DRIVER" ? input : a);
        if (strict) args.push_back("--strict");
        RunResult r = runVoxtera(args);
        std::vector<std::string> lines = linesOf(r.err);
        // Strict alone changes nothing; it refuses only when there is something to warn about.
        const bool refused = strict && !GetParam().warnings.empty();
        if (refused) {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), "voxtera: --strict: settings without effect are refused; nothing was rendered");
            // With the closing line taken off, what remains can be compared with the same expected
            // list as in the plain run.
            lines.pop_back();
        }
        std::vector<std::string> expected;
        // Taken by copy because the shared test parameter is constant and the path has to be put
        // in. The 6 is the length of DRIVER, and only its first occurrence is replaced.
        for (std::string w : GetParam().warnings) {
            const size_t at = w.find("DRIVER");
            if (at != std::string::npos) w.replace(at, 6, input);
            expected.push_back("voxtera: warning: " + w);
        }
        // Compares all of standard error, so an extra line of any kind fails the case, and a clean
        // case has to be silent.
        EXPECT_EQ(lines, expected) << r.err;
        EXPECT_EQ(r.status, refused ? 2 : 0) << r.err;
        EXPECT_EQ(exists(output), !refused);
    }
}

// Settings are judged by the final state, not at the moment they are given: in the case for
// spheres the blending mode comes first, while the type is still Point, and is warned of all the
// same. The driver cases show both halves missing in turn, the layer and then the switch, and that
// the two together are clean.
INSTANTIATE_TEST_SUITE_P(
    Settings, Warnings,
    testing::Values(
        WarningCase{"clean", {"--set", "objectType=Sphere", "--set", "sphereSize=8", "--set", "shine=50"}, {}},
        WarningCase{"hidden for the object type",
                    {"--set", "sphereSize=8"},
                    {"--set sphereSize=8 has no effect: \"Sphere Size\" is hidden under Object Type Point; it "
                     "matters for Sphere"}},
        WarningCase{"hidden for the blending mode",
                    {"--set", "blendingMode=Normal", "--set", "brightness=20"},
                    {"--set brightness=20 has no effect: \"Brightness\" is hidden under Object Type Point and "
                     "Blending Mode Normal; it matters for Point, Surface, Grid, Vertical Lines, Horizontal Lines "
                     "with Blending Mode Add"}},
        WarningCase{"blending mode for spheres",
                    {"--set", "blendingMode=Normal", "--set", "objectType=Sphere"},
                    {"--set blendingMode=Normal has no effect: \"Blending Mode\" is hidden under Object Type "
                     "Sphere; it matters for Point, Surface, Grid, Vertical Lines, Horizontal Lines"}},
        WarningCase{"driver without a layer",
                    {"--set", "enableLayerDriver=on"},
                    {"--set enableLayerDriver=on has no effect: no driver layer is given, so every driver value is "
                     "0 and the Apply Driver To amounts change nothing"}},
        WarningCase{"driver layer with the driver off",
                    {"--driver-layer", "DRIVER"},
                    {"--driver-layer DRIVER has no effect: Enable Layer Driver is off, so the driver layer is never "
                     "read (enableLayerDriver=on turns it on)"}},
        WarningCase{"driver on with a layer", {"--set", "enableLayerDriver=on", "--driver-layer", "DRIVER"}, {}}),
    [](const testing::TestParamInfo<WarningCase>& info) {
        // Test names may hold only letters, digits and underscores, so "driver without a layer"
        // becomes driver_without_a_layer. The texts in the table therefore have to avoid other
        // punctuation and differ from each other.
        std::string name = info.param.what;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

}  // namespace

namespace {

struct CompositionCase {
    const char* what;
    std::string effect;                 // the effect block of the one footage layer
    std::vector<std::string> warnings;  // "LINE:COL: path has no effect: ..." after "comp.json:"
};

class CompositionWarnings : public testing::TestWithParam<CompositionCase> {};

TEST_P(CompositionWarnings, NameThePlaceInTheFileAndStrictRefuses) {
    TempDir dir;
    vmedia::writeFileAtomically(dir / "plate.png",
                                vmedia::encodePng(vmedia::RgbaImage{16, 12, std::vector<uint8_t>(16 * 12 * 4, 220)}));
    const std::string comp = dir / "comp.json";
    const std::string text =
        "{\"composition\": {\"width\": 16, \"height\": 12, \"frameRate\": 24, \"duration\": 2},\n"
        " \"layers\": [\n"
        "  {\"name\": \"Plate\", \"type\": \"footage\", \"source\": \"plate.png\",\n"
        "   \"effect\": " + GetParam().effect + "}]}\n";
    vmedia::writeFileAtomically(comp, std::vector<uint8_t>(text.begin(), text.end()));
    for (bool strict : {false, true}) {
        // Each run gets its own subdirectory, which the test does not create, so the plain run
        // also shows that render makes the output directory itself.
        const std::string out = dir / (strict ? "strict" : "plain") + "/f_####.png";
        std::vector<std::string> args = {"--plugin", kPlugin, "render", comp, "-o", out};
        if (strict) args.push_back("--strict");
        RunResult r = runVoxtera(args);
        std::vector<std::string> lines;
        // Keeps only the program's own messages and lets other lines on standard error pass,
        // unlike the test for single images, which compares all of them.
        for (const std::string& line : linesOf(r.err))
            if (line.rfind("voxtera: ", 0) == 0) lines.push_back(line);
        const bool refused = strict && !GetParam().warnings.empty();
        if (refused) {
            ASSERT_FALSE(lines.empty()) << r.err;
            EXPECT_EQ(lines.back(), "voxtera: --strict: settings without effect are refused; nothing was rendered");
            lines.pop_back();
        }
        std::vector<std::string> expected;
        // The composition's path and a colon go in front, so an entry starting with 4:36 becomes
        // path, line and column in one piece.
        for (const std::string& w : GetParam().warnings) expected.push_back("voxtera: warning: " + comp + ":" + w);
        EXPECT_EQ(lines, expected) << r.err;
        EXPECT_EQ(r.status, refused ? 2 : 0) << r.err;
        // With a duration of 2 the frames are numbered 0 and 1, so this looks for the last one; a
        // run that stopped after the first frame would not pass.
        EXPECT_EQ(exists(dir / (strict ? "strict" : "plain") + "/f_0001.png"), !refused);
    }
}

// Columns point at the value, not the key. For {"enableLayerDriver": true} the brace is at 14, the
// key with its quotes at 15 to 33, the colon at 34 and the value at 36. In the keyed case the
// second line starts with twelve blanks inside the raw string, which puts the 7 at column 42, so
// reindenting that literal breaks the expectation.
INSTANTIATE_TEST_SUITE_P(
    Effects, CompositionWarnings,
    testing::Values(
        CompositionCase{"clean", R"({"objectType": "Grid", "gridSize": 3})", {}},
        // Grid in one frame is enough for Grid Size to matter; Sphere Size matters in none.
        CompositionCase{"keyed object type",
                        R"({"objectType": {"keys": [[0, "Point"], [1, "Grid"]], "interpolation": "hold"},
            "gridSize": 3, "sphereSize": 7})",
                        {"5:42: layers[0].effect.sphereSize has no effect: \"Sphere Size\" is hidden under Object "
                         "Type Point or Grid; it matters for Sphere"}},
        CompositionCase{"driver without a layer",
                        R"({"enableLayerDriver": true})",
                        {"4:36: layers[0].effect.enableLayerDriver has no effect: no driver layer is given, so every "
                         "driver value is 0 and the Apply Driver To amounts change nothing"}},
        CompositionCase{"driver layer with the driver off",
                        R"({"driverLayerToUse": "Plate"})",
                        {"4:35: layers[0].effect.driverLayerToUse has no effect: Enable Layer Driver is off, so the "
                         "driver layer is never read (enableLayerDriver=on turns it on)"}}),
    [](const testing::TestParamInfo<CompositionCase>& info) {
        // Follows the same naming rule as the table of single settings, and the names have to be
        // unique within this table only.
        std::string name = info.param.what;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

}  // namespace
