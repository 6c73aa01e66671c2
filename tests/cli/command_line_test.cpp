// The built `voxtera` run as a user runs it, with the built plug-in next to it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <chrono>
#include <thread>

#include "media/atomic_file.h"
#include "media/image_io.h"
#include "params/controls.h"
#include "run_voxtera.h"
#include "temp_dir.h"

using namespace vx;

namespace {

using nlohmann::json;

// The build passes the plug-in's path in as a macro, so the runs load the plug-in just built,
// whatever folder the tests start in. It goes before the subcommand because `--plugin` belongs to
// `voxtera` as a whole.
const std::string kPlugin = VOXTERA_PLUGIN_FILE;

// A small opaque picture with a gradient, written by the test itself.
std::string writeFixturePng(const TempDir& dir, const std::string& name, int w, int h) {
    // Pixels are appended row by row as R, G, B, A, so the buffer ends with w * h * 4 bytes. The
    // casts wrap: x = 31 gives red 248 and x = 32 gives 0 again, so a wide picture repeats its
    // gradient every 32 columns.
    vmedia::RgbaImage img{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.rgba.insert(img.rgba.end(), {uint8_t(x * 8), uint8_t(y * 8), 200, 255});
    const std::string path = dir / name;
    vmedia::writeFileAtomically(path, vmedia::encodePng(img));
    return path;
}

TEST(CommandLine, InfoJsonHasEveryKey) {
    RunResult r = runVoxtera({"--plugin", kPlugin, "info", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    json info = json::parse(r.out);
    // A missing key is reported by name here and does not end the test. The lookups below then
    // read null from the non-const object, so they fail as plain mismatches.
    for (const char* key : {"name", "category", "matchName", "entryPoint", "piplVersion", "apiVersion", "version",
                            "outFlags", "outFlags2", "about", "pipl"})
        EXPECT_TRUE(info.contains(key)) << key;
    EXPECT_EQ(info["name"], "Voxtera");
    EXPECT_EQ(info["category"], "Quellmark Media");
    EXPECT_EQ(info["matchName"], "QLMK Voxtera");
    EXPECT_EQ(info["entryPoint"], "main");
    EXPECT_EQ(info["piplVersion"], "2.0");
    EXPECT_EQ(info["apiVersion"], "12.10");
    EXPECT_EQ(info["version"], 0x00100001);
    // The flags are compared as one number, 2 + 524288 + 67108864 = 67633154, so an extra bit
    // fails the test just as a missing one does.
    EXPECT_EQ(info["outFlags"], (1 << 1) | (1 << 19) | (1 << 26));
    EXPECT_EQ(info["outFlags2"], 7);
    EXPECT_EQ(info["about"], "Voxtera  V2.01");
    const std::string hex = info["pipl"];
    // rfind with position 0 matches only at the start of the string. The 20 digits are 10
    // little-endian bytes: 0100 is the word 1, 00000000 the version 0 and 0c000000 the count 12.
    EXPECT_EQ(hex.rfind("0100000000000c000000", 0), 0u) << hex.substr(0, 40);  // word 1, version 0, 12 properties
    EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(CommandLine, InfoTextNamesTheEffect) {
    RunResult r = runVoxtera({"--plugin", kPlugin, "info"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* part : {"Voxtera", "Quellmark Media", "QLMK Voxtera", "0x00100001", "12.10", "Voxtera  V2.01"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
}

TEST(CommandLine, MissingPluginExitsTwo) {
    RunResult r = runVoxtera({"--plugin", "/nonexistent/Voxtera.so", "info"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("/nonexistent/Voxtera.so"), std::string::npos) << r.err;
}

// The studio is a module of its own, opened by `voxtera studio` alone.
TEST(CommandLine, StudioWithoutItsModuleSaysSo) {
    TempDir dir;
    const std::string alone = dir / "voxtera";
    // A hard link gives the same binary a second path, in a folder that holds no studio module.
    // The message expected below names the module in that folder, beside the executable. Hard
    // links cannot cross file systems, so the temporary folder must be on the same one as the
    // build.
    ASSERT_EQ(link(VOXTERA_CLI_FILE, alone.c_str()), 0) << alone;
    RunResult r = runCommand(alone, {"studio", "--port", "0"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the studio is not available: " + (dir / "libvoxtera_studio.so")), std::string::npos) << r.err;
    // The program must still start and answer without the module; only the `studio` subcommand
    // depends on it.
    EXPECT_EQ(runCommand(alone, {"--help"}).status, 0);
}

// The refusal lists the subcommands this build has, not a list kept by hand.
TEST(CommandLine, NoSubcommandNamesEveryOne) {
    RunResult r = runVoxtera({"--plugin", kPlugin});
    EXPECT_EQ(r.status, 2);
    for (const char* name : {"info", "params", "render", "encode", "farm"})
        EXPECT_NE(r.err.find(name), std::string::npos) << name << "\n" << r.err;
}

// Each entry, such as "objectType=Sphere", becomes its own `--set` pair. A failed run is recorded
// with EXPECT, since ASSERT cannot be used in a function that returns a value. The empty array
// returned then fails the caller's size check before any entry is read.
json paramsJson(const std::vector<std::string>& sets) {
    std::vector<std::string> args = {"--plugin", kPlugin, "params", "--json"};
    for (const std::string& s : sets) args.insert(args.end(), {"--set", s});
    RunResult r = runVoxtera(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.status == 0 ? json::parse(r.out) : json::array();
}

TEST(CommandLine, ParamsJsonListsEveryControlAsRegistered) {
    json params = paramsJson({});
    // The size is asserted first because fixed positions up to 63 are read below. Group ends count
    // as entries too.
    ASSERT_EQ(params.size(), 166u);
    // Indices start at 1 while the array starts at 0, so params[63] is the control with index 64.
    for (size_t i = 0; i < params.size(); ++i) EXPECT_EQ(params[i]["index"], i + 1);
    const json& objectType = params[0];
    EXPECT_EQ(objectType["kind"], "popup");
    EXPECT_EQ(objectType["field"], "objectType");
    EXPECT_EQ(objectType["choices"],
              json({"Point", "Sphere", "Surface", "Grid", "Vertical Lines", "Horizontal Lines"}));
    EXPECT_EQ(objectType["default"], 1);
    EXPECT_EQ(objectType["flags"], 64);
    const json& cameraZ = params[63];  // "Camera" / "Camera Position" / "Z"
    EXPECT_EQ(cameraZ["kind"], "slider");
    EXPECT_EQ(cameraZ["group"], json({"Camera", "Camera Position"}));
    EXPECT_EQ(cameraZ["default"], -623.5);
    EXPECT_EQ(cameraZ["validMin"], -10000);
    EXPECT_EQ(cameraZ["sliderMax"], 1000);
    EXPECT_EQ(cameraZ["decimals"], 3);
    // The disk id is a number of its own, not the position: this control has index 64 and disk id
    // 156.
    EXPECT_EQ(cameraZ["diskId"], 156);
    // A property that does not apply to a kind is written as null, not left out, so readers find
    // the same keys on a slider as on a popup.
    EXPECT_TRUE(cameraZ["choices"].is_null());
    const json& groupEnd = params[8];  // end of "Point Options"
    EXPECT_EQ(groupEnd["kind"], "groupEnd");
    EXPECT_TRUE(groupEnd["field"].is_null());
    EXPECT_TRUE(groupEnd["validMin"].is_null());
}

TEST(CommandLine, ParamsHideTheGroupsOfOtherObjectTypes) {
    struct Case {
        const char* set;
        bool pointOptionsHidden, sphereOptionsHidden;
    };
    const Case cases[] = {{"objectType=Point", false, true}, {"objectType=Sphere", true, false}};
    for (const Case& c : cases) {
        json params = paramsJson({c.set});
        ASSERT_EQ(params.size(), size_t(kControlCount));
        // The group constants are control indices, so the first index is subtracted to get the
        // array position. The checks on "index" below confirm that the subtraction landed on the
        // right entry.
        const json& pointOptions = params[kPointOptionsGroup - kFirstControlIndex];
        const json& sphereOptions = params[kSphereOptionsGroup - kFirstControlIndex];
        EXPECT_EQ(pointOptions["index"], kPointOptionsGroup);
        EXPECT_EQ(pointOptions["hidden"], c.pointOptionsHidden) << c.set;
        EXPECT_EQ(sphereOptions["index"], kSphereOptionsGroup);
        EXPECT_EQ(sphereOptions["hidden"], c.sphereOptionsHidden) << c.set;
        // The expected type is derived from the hidden flag: point options hidden means Sphere,
        // otherwise Point. This holds for these two cases only; a case for a third type needs its
        // expected type stated separately.
        EXPECT_EQ(params[kObjectTypeParam - kFirstControlIndex]["value"],
                  choiceNumber(c.pointOptionsHidden ? ObjectType::Sphere : ObjectType::Point));
    }
}

TEST(CommandLine, BadSetExitsTwoNamingTheKey) {
    struct Case {
        std::string set, mustSay;
    };
    const Case cases[] = {
        {"objectType=Cube", "Point, Sphere, Surface"},
        {"viewAngle=500", "from 1 to 179"},
        {"objectTyp=Sphere", "objectType"},
        {"enableFog=perhaps", "on/off"},
    };
    for (const Case& c : cases) {
        RunResult r = runVoxtera({"--plugin", kPlugin, "params", "--set", c.set});
        EXPECT_EQ(r.status, 2) << c.set;
        // Nothing may reach standard output on a refusal, so a script reading the listing does not
        // take a partial one for a result.
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_NE(r.err.find(c.set), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.mustSay), std::string::npos) << r.err;
    }
}

TEST(CommandLine, RenderWritesAPngOfTheImageSize) {
    TempDir dir;
    const std::string input = writeFixturePng(dir, "in.png", 24, 16);
    const std::string output = dir / "out.png";
    RunResult r = runVoxtera({"--plugin", kPlugin, "render", input, "-o", output, "--set", "objectType=Sphere"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(output), std::string::npos) << r.out;
    vmedia::RgbaImage out = vmedia::loadImage(output);
    EXPECT_EQ(out.width, 24);
    EXPECT_EQ(out.height, 16);
    // The file is written under a temporary name first, and that name must be gone once the render
    // has succeeded.
    EXPECT_FALSE(exists(vmedia::temporaryPathFor(output)));
}

// The three ways of writing the frame, checked against each other pixel by pixel.
TEST(CommandLine, RenderWritesStraightPremultipliedOrFlattenedPixels) {
    TempDir dir;
    // The even columns have alpha 90 and the odd ones 255, so the frame has partly transparent
    // input. The gradients stay in a byte: 719 / 3 and 479 / 2 are both 239. With `--downsample 8`
    // the output is 90 x 60.
    vmedia::RgbaImage in{720, 480, {}};
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 720; ++x)
            in.rgba.insert(in.rgba.end(), {uint8_t(x / 3), uint8_t(y / 2), 180, uint8_t(x % 2 ? 255 : 90)});
    const std::string input = dir / "in.png";
    vmedia::writeFileAtomically(input, vmedia::encodePng(in));
    auto render = [&](const std::string& name, std::vector<std::string> extra) {
        std::vector<std::string> args = {"--plugin", kPlugin, "render", input, "-o", dir / name, "--downsample", "8"};
        args.insert(args.end(), extra.begin(), extra.end());
        RunResult r = runVoxtera(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return vmedia::loadImage(dir / name);
    };
    // The premultiplied file is the reference, and the other two are computed from it. The reverse
    // would not work, as dividing by alpha and rounding loses the exact premultiplied values.
    vmedia::RgbaImage premul = render("premul.png", {"--premultiplied"});
    vmedia::RgbaImage straight = render("straight.png", {});
    vmedia::RgbaImage flat = render("flat.png", {"--background", "#204060"});
    // The sizes, 90 * 60 * 4 = 21600 bytes, are asserted before the loop below indexes the buffer.
    ASSERT_EQ(premul.rgba.size(), size_t(90 * 60 * 4));
    ASSERT_EQ(straight.rgba.size(), premul.rgba.size());
    ASSERT_EQ(flat.rgba.size(), premul.rgba.size());

    vhost::Image frame(90, 60);
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        const uint8_t* p = &premul.rgba[i * 4];
        // The file holds R, G, B, A but PF_Pixel starts with alpha, so byte 3 goes first.
        frame.pixels[i] = PF_Pixel{p[3], p[0], p[1], p[2]};
    }
    EXPECT_EQ(straight.rgba, vmedia::unpremultiply(frame).rgba);
    EXPECT_EQ(flat.rgba, vmedia::flattenOver(frame, {0x20, 0x40, 0x60}).rgba);
    // At alpha 255 or 0 the modes can agree by accident. Without some pixels in between, the
    // comparisons above could pass and prove little.
    size_t partly = 0;
    for (const PF_Pixel& p : frame.pixels) partly += p.alpha > 0 && p.alpha < 255;
    EXPECT_GT(partly, 0u) << "the fixture should give pixels the modes treat differently";
}

TEST(CommandLine, RenderFindsAnUnwritableFolderBeforeRendering) {
    TempDir dir;
    const std::string input = writeFixturePng(dir, "in.png", 8, 8);
    // On Linux /sys refuses new files even to root, so the case also works where tests run as
    // root. `--progress` asks for progress lines, which makes their absence below meaningful.
    RunResult r = runVoxtera({"--plugin", kPlugin, "render", input, "-o", "/sys/out.png", "--progress"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err.rfind("voxtera: cannot write into the output folder /sys: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find("rendering"), std::string::npos) << "nothing was rendered: " << r.err;
}

// Should voxtera wait on a FIFO, a writer comes after a while and ends its wait,
// so that the case fails instead of hanging.
class FifoWatchdog {
public:
    explicit FifoWatchdog(const std::string& fifo)
        : thread_([this, fifo] {
              // The wait is at most 200 * 50 ms = 10 s, cut into short sleeps so that the
              // destructor is held up by about one sleep at most.
              for (int i = 0; i < 200 && !done_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
              // With O_NONBLOCK this open fails at once when nobody is reading, so the watchdog
              // cannot hang itself. If a reader is waiting, the open releases it and the close
              // gives it end of file.
              const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
              if (fd >= 0) ::close(fd);
          }) {}
    ~FifoWatchdog() {
        // The flag must be set before the join, or the join would last the full wait. The join
        // itself is required: destroying a joinable std::thread ends the process.
        done_ = true;
        thread_.join();
    }

private:
    // Declared before the thread because members are initialised in this order, and the thread
    // reads the flag as soon as it starts.
    std::atomic<bool> done_{false};
    std::thread thread_;
};

TEST(CommandLine, RenderRefusesBadInputWithoutWritingAFile) {
    TempDir dir;
    const std::string input = writeFixturePng(dir, "in.png", 8, 8);
    std::vector<uint8_t> damagedBytes = vmedia::encodePng(vmedia::loadImage(input));
    // A PNG has an 8-byte signature, then the chunk's 4-byte length and 4-byte type, then IHDR's
    // 13 bytes of data. Offset 29 is therefore the first byte of the CRC, and flipping one bit
    // leaves the header itself intact.
    damagedBytes[8 + 8 + 13] ^= 1;  // IHDR's CRC
    const std::string damaged = dir / "damaged.png";
    vmedia::writeFileAtomically(damaged, damagedBytes);
    const std::string fifo = dir / "fifo.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir / "folder.png";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // Created after the temporary folder and so destroyed before it; the thread is joined while
    // the FIFO's folder still exists.
    FifoWatchdog watchdog(fifo);
    // One pixel over the limit on a single side is enough, and a height of 1 keeps the file small.
    const std::string wide = writeFixturePng(dir, "wide.png", vhost::kMaxLayerSide + 1, 1);
    const std::string junk = dir / "junk.png";
    vmedia::writeFileAtomically(junk, {'n', 'o', 'p', 'e'});
    const std::string output = dir / "out.png";
    struct Case {
        std::vector<std::string> args;
        std::string mustSay;
    };
    // Each case gives the arguments after the shared ones. For the 8 x 8 input a factor of 8 still
    // leaves one pixel and 9 leaves none. The largest int must get the same kind of refusal, not
    // overflow on the way.
    const Case cases[] = {
        {{dir / "missing.png"}, "missing.png"},
        {{junk}, "cannot decode image"},
        {{wide}, "16384"},
        {{input, "--set", "nosuch=1"}, "unknown key"},
        {{input, "--downsample", "0"}, "--downsample"},
        {{input, "--downsample", "9"}, "--downsample 9 leaves no pixel of the 8 x 8 input image"},
        {{input, "--downsample", "2147483647"}, "the largest factor is 8"},
        {{input, "--set", "viewAngle=0"}, "from 1 to 179"},
        {{input, "--source-layer", dir / "nosource.png"}, "nosource.png"},
        {{input, "--background", "plaid"}, "--background"},
        {{damaged}, "cannot decode image " + damaged + ": the IHDR chunk at byte 8 fails its CRC"},
        {{folder}, "cannot open image " + folder + ": is a directory"},
        {{fifo}, "cannot open image " + fifo + ": not a regular file"},
        {{input, "--driver-layer", fifo}, "not a regular file"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--plugin", kPlugin, "render", "-o", output};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = runVoxtera(args);
        EXPECT_EQ(r.status, 2) << c.mustSay << "\n" << r.err;
        EXPECT_NE(r.err.find(c.mustSay), std::string::npos) << r.err;
        // All cases share one output path, so a file left by one would also fail those after it.
        EXPECT_FALSE(exists(output)) << c.mustSay;
    }
}

}  // namespace

// A mistyped option is answered with the options it is close to, as a mistyped control is.
TEST(CommandLine, MistypedOptionSuggestsTheClosest) {
    TempDir dir;
    const std::string in = writeFixturePng(dir, "in.png", 8, 8);
    const std::string out = dir / "out.png";
    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    // The pattern and job file named for `encode` and `farm submit` are not created, so the option
    // must be refused before either is looked for. In "--frame=2" the name is compared without its
    // value.
    const Case cases[] = {
        {{"render", in, "-o", out, "--jbos", "3"}, "unknown option --jbos; did you mean --jobs?"},
        {{"render", in, "-o", out, "--frame=2"}, "unknown option --frame; did you mean --frames?"},
        {{"render", in, "-o", out, "--backgroud", "black"}, "did you mean --background?"},
        {{"encode", dir / "f_####.png", "-o", dir / "x.mp4", "--rat", "24"}, "did you mean --rate?"},
        {{"farm", "submit", dir / "c.json", "-o", out, "--chunck", "4"}, "did you mean --chunk?"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--plugin", kPlugin};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = runVoxtera(args);
        EXPECT_EQ(r.status, 2) << c.said;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_FALSE(std::ifstream(out).good()) << c.said;
    }
}

TEST(CommandLine, RenderHelpEndsWithExamples) {
    RunResult r = runVoxtera({"render", "--help"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The last "Examples:" is taken, so an earlier mention in the help does not count.
    const size_t examples = r.out.rfind("Examples:");
    ASSERT_NE(examples, std::string::npos) << r.out;
    // If `--jobs` were missing, find would return npos, the largest size_t, and this check would
    // fail as well.
    EXPECT_LT(r.out.find("--jobs"), examples) << "the examples close the help, after the options";
    for (const char* line : {"voxtera render examples/example.json -o out/example.mp4", "--settings presets/"})
        EXPECT_NE(r.out.find(line, examples), std::string::npos) << line << "\n" << r.out;
}
