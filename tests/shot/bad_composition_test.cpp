// A bad composition file is refused before anything renders: exit status 2, a
// message naming the file, the place and what is allowed, and no output at all.
#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

namespace {

// Runs the voxtera renderer once for each faulty composition text in a table and checks its exit
// status, its error text and that it wrote nothing. The text builders put a fragment between a
// fixed head and matching closing brackets, so the fault lands at a known line and column. The
// suite setup first makes one scratch folder with the good, broken and missing-frame pictures that
// the texts name, and the test then rewrites a single composition file in that folder for each
// case. Many expected messages hold a line and column counted by hand in these texts, so a changed
// space or line break in the head or a builder moves them.
const std::string kHead =
    "{\"composition\": {\"width\": 64, \"height\": 48, \"frameRate\": 24, \"duration\": 4},\n \"layers\": [\n";

// Line 4 holds the effect: its own value starts at column 14.
std::string withEffect(const std::string& effect) {
    // Wraps one effect value in an otherwise valid footage layer. Columns count from 1: with
    // {"rotationY": 20000} the brace is at column 14, the key at 15 to 25, the colon at 26 and the
    // value at 28, which is why so many cases expect 4:28. In {"rotationY": {"keys": [[10, 0], [5,
    // 1]]}} the second key's bracket comes out at column 47.
    return kHead + "  {\"name\": \"Plate\", \"type\": \"footage\", \"source\": \"plate.png\",\n   \"effect\": " + effect +
           "}\n ]}\n";
}

std::string withLayers(const std::string& layers) { return kHead + layers + "\n ]}\n"; }

// One row of the table: a faulty file and what the program must say about it.
struct BadFile {
    // Put in the trace of a failed check, since all cases share one test and the file name is the
    // same for each.
    const char* what;
    // The whole file, byte for byte; it may be empty, start with a byte-order mark or be malformed
    // JSON.
    std::string text;
    // They are looked for one by one as plain substrings, so neither their order nor the text
    // between them is checked. Messages about a picture are split before its file name, which
    // leaves the folder printed there out of the comparison. A fragment without
    // "comp.json:line:column" leaves the position unchecked.
    std::vector<std::string> messages;  // each must appear in the error output
};

// Lists inside each other with nothing in the innermost: a depth of 2 gives [[]]. As the value of
// rotationY the first bracket is level 5 at column 28, so level 65 is the 61st bracket, at column
// 88. A depth of 60 ends exactly at level 64 and gets past the depth limit, to be refused for its
// type instead.
std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The path the program prints for the list reached after going down that many times into first
// elements: 2 gives [0][0]. The too-deep case expects 60 of them, not 61, because the list at
// level 5 is rotationY itself and has no index yet.
std::string listPath(size_t depth) {
    std::string path;
    for (size_t i = 0; i < depth; ++i) path += "[0]";
    return path;
}

// The three bytes of the UTF-8 mark. The program must skip them and leave them out of its columns:
// the malformed text is expected at 1:30 both with the mark and without it.
const std::string kByteOrderMark = "\xEF\xBB\xBF";

// Builds the table anew at each call. A new case should hold one fault only, since a run is
// expected to stop with a message about that fault.
std::vector<BadFile> badFiles() {
    // Completes a layer with an empty effect, because a composition with no effect at all is
    // itself refused. It begins with a comma and goes after the layer's last key, so the columns
    // of the keys before it stay as they are.
    const std::string effectOn = ", \"effect\": {}";
    return {
        {"number beyond a double", withEffect("{\"rotationY\": 1e400}"),
         {"comp.json:4:28: layers[0].effect.rotationY: 1e400 is beyond the range of numbers"}},
        {"negative number beyond a double", withEffect("{\"rotationY\": {\"keys\": [[0, 1], [4, -2e308]]}}"),
         {"comp.json:4:50: layers[0].effect.rotationY.keys[1][1]: -2e308 is beyond the range of numbers"}},
        // The effect object is level 4, rotationY's lists start at 5; level 65 is one too many.
        {"lists nested too deep", withEffect("{\"rotationY\": " + nested(100000) + "}"),
         {"comp.json:4:" + std::to_string(28 + 60) + ": layers[0].effect.rotationY" + listPath(60) +
          ": values nest more than 64 levels deep here"}},
        {"nested deep enough to pass the parser", withEffect("{\"rotationY\": " + nested(60) + "}"),
         {"comp.json:4:28: layers[0].effect.rotationY: expected a number"}},
        {"byte-order mark, bad value", kByteOrderMark + withEffect("{\"rotationY\": 20000}"),
         {"comp.json:4:28: layers[0].effect.rotationY: 20000 is outside the valid range"}},
        {"byte-order mark, malformed", kByteOrderMark + "{\"composition\": {\"width\": 64,}}",
         {"comp.json:1:30: malformed JSON"}},
        {"byte-order mark, first line", kByteOrderMark + "{\"composition\": {}, \"layer\": []}",
         {"comp.json:1:21: layer: unknown key \"layer\""}},
        {"malformed JSON", "{\"composition\": {\"width\": 64,}}",
         {"comp.json:1:30: malformed JSON: syntax error while parsing object key"}},
        {"empty file", "", {"comp.json:1:1: malformed JSON"}},
        {"not an object", "[1, 2]", {"comp.json:1:1: expected an object {...}, found a list"}},
        {"unknown key",
         "{\"composition\": {\"width\": 64, \"height\": 48, \"frameRate\": 24, \"duration\": 4,\n"
         "                 \"fps\": 30},\n \"layers\": []}",
         {"comp.json:2:18: composition.fps: unknown key \"fps\"; allowed here: width, height, frameRate, duration, "
          "pixelAspect, motionBlur, shutterAngle"}},
        {"unknown top-level key", "{\"composition\": {}, \"layer\": []}",
         {"comp.json:1:21: layer: unknown key \"layer\"; allowed here: composition, layers"}},
        {"missing frame rate", "{\"composition\": {\"width\": 64, \"height\": 48, \"duration\": 4}, \"layers\": []}",
         {"comp.json:1:17: composition: \"frameRate\" is required here"}},
        {"frame rate finer than the host's time base",
         "{\"composition\": {\"width\": 64, \"height\": 48, \"frameRate\": 23.976, \"duration\": 4}, \"layers\": []}",
         {"composition.frameRate: 23.976 has more than two decimals"}},
        {"size over the host's limit",
         "{\"composition\": {\"width\": 20000, \"height\": 48, \"frameRate\": 24, \"duration\": 4}, \"layers\": []}",
         {"comp.json:1:27: composition.width: width 20000 is over the size limit; the host's limit is 16384 pixels "
          "a side"}},
        {"image over the host's limit",
         withLayers("  {\"name\": \"Big\", \"type\": \"footage\", \"source\": \"big.png\"" + effectOn + "}"),
         {"comp.json:3:48: layers[0].source: image ", "big.png is 16385 x 1 pixels; the host takes layers up to "
                                                     "16384 pixels a side"}},
        {"missing image",
         withLayers("  {\"name\": \"Plate\", \"type\": \"footage\", \"source\": \"missing.png\"" + effectOn + "}"),
         {"comp.json:3:50: layers[0].source: cannot open image ", "missing.png: No such file or directory"}},
        {"undecodable image",
         withLayers("  {\"name\": \"Plate\", \"type\": \"footage\", \"source\": \"junk.png\"" + effectOn + "}"),
         {"layers[0].source: cannot decode image ", "junk.png"}},
        {"sequence without a frame the shot needs",
         withLayers("  {\"name\": \"Plate\", \"type\": \"footage\", \"source\": \"seq_%04d.png\", \"firstFrame\": 1" +
                    effectOn + "}"),
         {"layers[0].source: cannot read image ",
          "seq_0004.png: No such file or directory; composition frame 3 shows sequence frame 4 (firstFrame 1)"}},
        {"footage a directory",
         withLayers("  {\"name\": \"Plate\", \"type\": \"footage\", \"source\": \"folder.png\"" + effectOn + "}"),
         {"comp.json:3:50: layers[0].source: cannot open image ", "folder.png: is a directory"}},
        {"footage a FIFO",
         withLayers("  {\"name\": \"Plate\", \"type\": \"footage\", \"source\": \"pipe.png\"" + effectOn + "}"),
         {"layers[0].source: cannot open image ", "pipe.png: not a regular file"}},
        {"damaged footage",
         withLayers("  {\"name\": \"Plate\", \"type\": \"footage\", \"source\": \"damaged.png\"" + effectOn + "}"),
         {"layers[0].source: cannot decode image ", "damaged.png: the IHDR chunk at byte 8 fails its CRC"}},
        {"sequence frame a directory",
         withLayers("  {\"name\": \"Plate\", \"type\": \"footage\", \"source\": \"dseq_%04d.png\", \"firstFrame\": 1" +
                    effectOn + "}"),
         {"layers[0].source: cannot read image ",
          "dseq_0002.png: is a directory; composition frame 1 shows sequence frame 2"}},
        {"first frame on a still",
         withLayers("  {\"name\": \"Plate\", \"type\": \"footage\", \"source\": \"plate.png\", \"firstFrame\": 1}"),
         {"layers[0].firstFrame: firstFrame belongs to image sequences"}},
        {"unknown blending mode",
         withLayers("  {\"name\": \"Plate\", \"type\": \"footage\", \"source\": \"plate.png\", \"blendingMode\": "
                    "\"overlay\"" + effectOn + "}"),
         {"comp.json:3:79: layers[0].blendingMode: \"overlay\" is not a blending mode; use normal, add, screen or "
          "multiply"}},
        {"opacity over 100",
         withLayers("  {\"name\": \"Plate\", \"type\": \"footage\", \"source\": \"plate.png\", \"opacity\": "
                    "{\"keys\": [[0, 100], [3, 150]]}" + effectOn + "}"),
         {"layers[0].opacity.keys[1][1]: 150 is outside the allowed range: opacity is 0 to 100 (percent)"}},
        {"out point before the in point",
         withLayers("  {\"name\": \"Plate\", \"type\": \"footage\", \"source\": \"plate.png\", \"inPoint\": "
                    "\"1s\", \"outPoint\": 10" + effectOn + "}"),
         {"layers[0].outPoint: outPoint 10 is not after inPoint 24 (frames); the layer shows from inPoint up to, not "
          "including, outPoint"}},
        {"loop on a still",
         withLayers("  {\"name\": \"Plate\", \"type\": \"footage\", \"source\": \"plate.png\", \"loop\": true" +
                    effectOn + "}"),
         {"layers[0].loop: loop belongs to image sequences, whose source has %04d or #### for the number; inPoint "
          "and outPoint say when a still shows"}},
        {"loop and hold at once",
         withLayers("  {\"name\": \"Plate\", \"type\": \"footage\", \"source\": \"seq_%04d.png\", \"loop\": "
                    "true, \"hold\": true" + effectOn + "}"),
         {"layers[0].hold: loop and hold exclude each other"}},
        {"looping sequence without its first file",
         withLayers("  {\"name\": \"Plate\", \"type\": \"footage\", \"source\": \"seq_%04d.png\", \"firstFrame\": "
                    "7, \"loop\": true" + effectOn + "}"),
         {"layers[0].source: the sequence has no file ", "seq_0007.png (firstFrame 7); a sequence that loops or "
                                                          "holds starts there"}},
        {"visible not true or false",
         withLayers("  {\"name\": \"Plate\", \"type\": \"footage\", \"source\": \"plate.png\", \"visible\": 0" +
                    effectOn + "}"),
         {"layers[0].visible: expected true or false, found a number"}},
        {"unknown layer type", withLayers("  {\"name\": \"S\", \"type\": \"solid\"}"),
         {"comp.json:3:25: layers[0].type: \"solid\" is not a layer type; use footage, camera or light"}},
        {"two layers of one name",
         withLayers("  {\"name\": \"A\", \"type\": \"light\"},\n  {\"name\": \"A\", \"type\": \"camera\"}"),
         {"comp.json:4:12: layers[1].name: \"A\" names layers[0] already; layer names are unique"}},
        {"no effect", withLayers("  {\"name\": \"Plate\", \"type\": \"footage\", \"source\": \"plate.png\"}"),
         {"comp.json:2:12: layers: no layer carries an \"effect\""}},
        {"two effects",
         withLayers("  {\"name\": \"A\", \"type\": \"footage\", \"source\": \"plate.png\", \"effect\": {}},\n"
                    "  {\"name\": \"B\", \"type\": \"footage\", \"source\": \"plate.png\", \"effect\": {}}"),
         {"comp.json:4:59: layers[1].effect: a second layer carries an effect (the first is layers[0]); exactly one "
          "layer carries \"effect\""}},
        {"effect on a camera", withLayers("  {\"name\": \"Cam\", \"type\": \"camera\", \"effect\": {}}"),
         {"comp.json:3:37: layers[0].effect: an effect sits on a footage layer, not on a camera"}},
        {"unknown effect parameter", withEffect("{\"rotatoinY\": 10}"),
         {"comp.json:4:15: layers[0].effect.rotatoinY: \"rotatoinY\" is not an effect parameter; did you mean "
          "\"rotationY\"? (`voxtera params` lists the field names)"}},
        {"value outside the valid range", withEffect("{\"rotationY\": 20000}"),
         {"comp.json:4:28: layers[0].effect.rotationY: 20000 is outside the valid range of rotationY: -10000 to "
          "10000"}},
        {"key value outside the valid range", withEffect("{\"aperture\": {\"keys\": [[0, 1], [4, 11]]}}"),
         {"comp.json:4:49: layers[0].effect.aperture.keys[1][1]: 11 is outside the valid range of aperture: 1 to 10"}},
        {"keys out of order", withEffect("{\"rotationY\": {\"keys\": [[10, 0], [5, 1]]}}"),
         {"comp.json:4:47: layers[0].effect.rotationY.keys[1]: key time 5 is not after the previous key's time 10 "
          "(frames); key times must increase"}},
        {"keys at the same time", withEffect("{\"rotationY\": {\"keys\": [[10, 0], [\"10f\", 1]]}}"),
         {"comp.json:4:47: layers[0].effect.rotationY.keys[1]: key time 10 is not after the previous key's time 10"}},
        {"no keys", withEffect("{\"rotationY\": {\"keys\": []}}"),
         {"layers[0].effect.rotationY.keys: expected a list of keys [[time, value], ...] with at least one key"}},
        {"bad key time", withEffect("{\"rotationY\": {\"keys\": [[\"2x\", 0]]}}"),
         {"layers[0].effect.rotationY.keys[0][0]: a time is a number of frames (fractions allowed) or a string such "
          "as \"1.5s\""}},
        {"bad interpolation", withEffect("{\"rotationY\": {\"keys\": [[0, 0]], \"interpolation\": \"smooth\"}}"),
         {"layers[0].effect.rotationY.interpolation: \"smooth\" is not an interpolation; use \"linear\", \"hold\", "
          "\"ease\", \"easeIn\" or \"easeOut\""}},
        {"unknown key movement", withEffect("{\"rotationY\": {\"keys\": [[0, 0, \"smooth\"], [4, 10]]}}"),
         {"layers[0].effect.rotationY.keys[0][2]: \"smooth\" is not a key's movement; use \"linear\", \"hold\", "
          "\"ease\", \"easeIn\", \"easeOut\" or {\"in\": {\"influence\": percent, \"speed\": units per second}"}},
        {"influence out of range",
         withEffect("{\"rotationY\": {\"keys\": [[0, 0, {\"out\": {\"influence\": 0}}], [4, 10]]}}"),
         {"layers[0].effect.rotationY.keys[0][2].out.influence: 0 is outside the allowed range: influence is 0.1 to "
          "100"}},
        {"unknown side of a key", withEffect("{\"rotationY\": {\"keys\": [[0, 0, {\"both\": {}}], [4, 10]]}}"),
         {"layers[0].effect.rotationY.keys[0][2].both: unknown key \"both\"; allowed here: in, out"}},
        {"eased popup", withEffect("{\"objectType\": {\"keys\": [[0, 1, \"ease\"], [4, 2]]}}"),
         {"layers[0].effect.objectType.keys[0][2]: this value only holds from key to key"}},
        {"key of four elements", withEffect("{\"rotationY\": {\"keys\": [[0, 0, \"ease\", 1]]}}"),
         {"layers[0].effect.rotationY.keys[0]: a key is a list [time, value] or [time, value, movement]"}},
        {"unknown popup choice", withEffect("{\"objectType\": \"Cube\"}"),
         {"comp.json:4:29: layers[0].effect.objectType: \"Cube\" is not a choice of objectType; choices: Point, Sphere, "
          "Surface, Grid, Vertical Lines, Horizontal Lines (or their numbers 1 to 6)"}},
        {"popup number out of range", withEffect("{\"objectType\": 7}"),
         {"layers[0].effect.objectType: 7 is not a choice of objectType"}},
        {"checkbox not true or false", withEffect("{\"enableFog\": 1}"),
         {"layers[0].effect.enableFog: expected true or false, found a number"}},
        {"fog colour channel out of range", withEffect("{\"fogColor\": [300, 0, 0]}"),
         {"layers[0].effect.fogColor[0]: 300 is outside the allowed range: fogColor channels are 0 to 255"}},
        {"layer parameter naming no layer", withEffect("{\"layerToUse\": \"Plat\"}"),
         {"comp.json:4:29: layers[0].effect.layerToUse: no layer is named \"Plat\"; footage layers: \"Plate\""}},
        {"layer parameter naming a camera",
         kHead + "  {\"name\": \"Cam\", \"type\": \"camera\"},\n"
                 "  {\"name\": \"Plate\", \"type\": \"footage\", \"source\": \"plate.png\",\n"
                 "   \"effect\": {\"driverLayerToUse\": \"Cam\"}}\n ]}",
         {"layers[1].effect.driverLayerToUse: \"Cam\" is a camera layer; driverLayerToUse names a footage layer"}},
        {"key given twice", withEffect("{\"rotationY\": 1, \"rotationY\": 2}"),
         {"comp.json:4:31: layers[0].effect.rotationY: this key is given twice in the same object"}},
        {"key given twice, once spelt with an escape", withEffect("{\"pointSize\": 3, \"point\\u0053ize\": 5}"),
         {"comp.json:4:31: layers[0].effect.pointSize: this key is given twice in the same object"}},
        {"light colour out of range", withLayers("  {\"name\": \"L\", \"type\": \"light\", \"color\": [1, 2, 0]}"),
         {"layers[0].color[1]: 2 is outside the allowed range: colours are [red, green, blue] from 0 to 1"}},
        {"camera vector of two numbers",
         withLayers("  {\"name\": \"C\", \"type\": \"camera\", \"position\": {\"keys\": [[0, [1, 2]]]}}"),
         {"layers[0].position.keys[0][1]: expected a list of three numbers [x, y, z], found a list"}},
    };
}

// Holds the files that the cases refer to, made once for the suite because the cases only read
// them.
class BadCompositionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Has to come first, as every path below is built from it.
        fixtures = new ScratchDir;
        writeTestPicture(*fixtures / "plate.png", 64, 48);
        // Makes seq_0001 to seq_0003 and stops there: the shot runs for 96 frames, so a sequence
        // that neither loops nor holds runs out at composition frame 3. The case that loops from
        // firstFrame 7 also relies on there being no seq_0007.
        for (int n = 1; n <= 3; ++n) writeTestPicture(*fixtures / ("seq_000" + std::to_string(n) + ".png"), 64, 48, n);
        // Exists and can be read but is no picture, so it reaches the decoder, where missing.png
        // already fails to open.
        writeText(*fixtures / "junk.png", "not a picture at all");
        // One pixel wider than the limit of 16384, and a single row high to keep the file small.
        writePng(*fixtures / "big.png", 16385, 1, [](int, int) { return Rgba{1, 2, 3, 255}; });
        // A directory with a picture's name, so the extension alone can't make it pass as footage.
        std::filesystem::create_directory(*fixtures / "folder.png");
        // Opening a pipe for reading normally blocks until something opens it for writing, so a
        // program that did not look at the file type first could hang here instead of failing.
        fifo = new FifoWithWatchdog(*fixtures / "pipe.png");
        // The expected message puts the damage at byte 8, where the first chunk of a PNG starts,
        // right after its 8-byte signature.
        writeDamagedPng(*fixtures / "damaged.png");
        // Leaves out number 2, whose name the directory below takes.
        for (int n : {1, 3, 4}) writeTestPicture(*fixtures / ("dseq_000" + std::to_string(n) + ".png"), 64, 48, n);
        // Composition frame 0 finds a good picture and frame 1 meets this directory, so the
        // refusal depends on checking more than the first frame of a sequence.
        std::filesystem::create_directory(*fixtures / "dseq_0002.png");
    }
    static void TearDownTestSuite() {
        // The pipe lies inside the scratch folder, so its object goes before the folder's, the
        // reverse of the setup.
        delete fifo;
        fifo = nullptr;
        delete fixtures;
        fixtures = nullptr;
    }
    // Static because the suite-wide setup and teardown are static and run without a test object;
    // valid only between those two.
    static ScratchDir* fixtures;
    static FifoWithWatchdog* fifo;
};
ScratchDir* BadCompositionTest::fixtures = nullptr;
FifoWithWatchdog* BadCompositionTest::fifo = nullptr;

// Goes on to the next case after a failed check, since EXPECT macros do not end the test, so one
// run shows every message that has changed.
TEST_F(BadCompositionTest, EachIsRefusedWithItsMessageAndNothingIsWritten) {
    for (const BadFile& bad : badFiles()) {
        // Lasts for one turn of the loop and adds the case's name to any failure in it.
        SCOPED_TRACE(bad.what);
        // Sits beside the pictures, which the texts name without a folder.
        const std::string file = *fixtures / "comp.json";
        // Shared by all cases and not emptied between them, so a file written by one case also
        // makes the folder check fail in the cases after it.
        const std::string out = *fixtures / "out";
        writeText(file, bad.text);
        const RunResult r = runVoxtera({"render", file, "-o", out + "/f_####.png"});
        EXPECT_EQ(r.status, 2) << r.err;
        for (const std::string& m : bad.messages) EXPECT_NE(r.err.find(m), std::string::npos) << r.err;
        // Position 0 means that the error output begins with this text; the substring checks above
        // would also accept a message after other output.
        EXPECT_EQ(r.err.find("voxtera: " + file), 0u) << "the message starts with the file's name: " << r.err;
        EXPECT_TRUE(listFolder(out).empty());
        // The complaint belongs in the error output alone; standard output stays empty.
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
