// `voxtera` with video, as a user runs it: files checked with ffprobe and
// ffmpeg's own PSNR, frames decoded and compared with the PNG render of the
// same frame, and nothing left behind by a video that was not completed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "media/atomic_file.h"
#include "media/image_io.h"
#include "media/video/video_reader.h"
#include "test_support.h"
#include "video_fixtures.h"

namespace {

const std::string kExample = std::string(VOXTERA_SOURCE_DIR) + "/examples/photo.png";
const std::string kDolly = std::string(VOXTERA_SOURCE_DIR) + "/examples/dolly.json";

// ffmpeg's PSNR of `video` against `reference` over Y'CbCr 4:2:0, the average
// it prints (luma and chroma weighted as they are stored).
double psnr(const std::string& video, const std::string& reference) {
    std::string log;
    runCommand("ffmpeg -i '" + video + "' -i '" + reference +
                   "' -lavfi \"[1:v]scale=out_color_matrix=bt709:out_range=tv,format=yuv420p[b];"
                   "[0:v]format=yuv420p[a];[a][b]psnr\" -f null -",
               &log);
    const size_t at = log.find("average:");
    return at == std::string::npos ? 0 : std::atof(log.c_str() + at + 8);
}

std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

double meanDifference(const vhost::Image& a, const vhost::Image& b) {
    if (a.width != b.width || a.height != b.height) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        sum += std::abs(a.pixels[i].red - b.pixels[i].red) + std::abs(a.pixels[i].green - b.pixels[i].green) +
               std::abs(a.pixels[i].blue - b.pixels[i].blue);
    return sum / double(a.pixels.size());
}

TEST(VideoCommand, H264AtCrf18OfTheExampleIsAt40DecibelsOrMore) {
    ScratchDir dir;
    ASSERT_EQ(runVoxtera({"render", kExample, "-o", dir / "frame.png", "--background", "black"}).status, 0);
    const RunResult r = runVoxtera({"render", kExample, "-o", dir / "shot.mp4"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto probe = probeVideo(dir / "shot.mp4");
    EXPECT_EQ(probe["codec_name"], "h264");
    EXPECT_EQ(probe["pix_fmt"], "yuv420p");
    EXPECT_EQ(probe["nb_read_frames"], "1");
    EXPECT_EQ(probe["width"], "720");
    EXPECT_GE(psnr(dir / "shot.mp4", dir / "frame.png"), 40.0);
}

TEST(VideoCommand, ProResKeepsTheRendersAlphaWithinTwoLevels) {
    ScratchDir dir;
    ASSERT_EQ(runVoxtera({"render", kExample, "-o", dir / "frame.png"}).status, 0);
    const RunResult r = runVoxtera({"render", kExample, "-o", dir / "shot.mov"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(probeVideo(dir / "shot.mov")["codec_name"], "prores");
    const vmedia::RgbaImage png = vmedia::loadImage(dir / "frame.png");
    vmedia::VideoReader reader(dir / "shot.mov");
    const vhost::Image& frame = *reader.frame(0);
    ASSERT_EQ(frame.width, png.width);
    int worst = 0, covered = 0;
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
        worst = std::max(worst, std::abs(int(frame.pixels[i].alpha) - int(png.rgba[i * 4 + 3])));
        covered += png.rgba[i * 4 + 3] > 0;
    }
    EXPECT_GT(covered, 1000);  // the effect drew something to compare
    EXPECT_LE(worst, 2);
}

// A shot rendered by three workers comes out as one video with every frame in
// its place: each decoded frame is closest to the PNG render of that frame.
TEST(VideoCommand, ShotWithWorkersIsOneVideoWithEveryFrameInOrder) {
    ScratchDir dir;
    const std::vector<std::string> common = {"--frames", "0-5", "--downsample", "2"};
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), common.begin(), common.end());
        return runVoxtera(args);
    };
    ASSERT_EQ(with({"render", kDolly, "-o", dir / "png/f_####.png", "--background", "black"}).status, 0);
    // What a killed run left: its frames' folder and its temporary video.
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const std::string stale = std::to_string(long(ended));
    std::filesystem::create_directories(dir / ("out/.shot.mp4.frames-" + stale));
    writeText(dir / ("out/.shot.mp4.frames-" + stale + "/f_00000003.png"), "old");
    writeText(dir / ("out/.shot.mp4.tmp-" + stale), "old");
    const RunResult r =
        with({"render", kDolly, "-o", dir / "out/shot.mp4", "--jobs", "3", "--crf", "12", "--progress"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("encoded into " + dir / "out/shot.mp4"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("wrote " + dir / "out/shot.mp4"), std::string::npos) << r.out;
    EXPECT_EQ(entries(dir / "out"), std::vector<std::string>{"shot.mp4"});  // no frames left beside it
    auto probe = probeVideo(dir / "out/shot.mp4");
    EXPECT_EQ(probe["nb_read_frames"], "6");
    EXPECT_EQ(probe["r_frame_rate"], "24/1");
    EXPECT_EQ(probe["width"], "360");
    EXPECT_NEAR(std::stod(probe["format.duration"]), 0.25, 0.001);

    vmedia::VideoReader reader(dir / "out/shot.mp4");
    std::vector<vhost::Image> renders;
    for (int i = 0; i < 6; ++i)
        renders.push_back(vmedia::premultiply(vmedia::loadImage(dir / ("png/f_000" + std::to_string(i) + ".png"))));
    for (int i = 0; i < 6; ++i) {
        const vhost::Image& frame = *reader.frame(i);
        for (int j = 0; j < 6; ++j) {
            if (j == i) continue;
            EXPECT_LT(meanDifference(frame, renders[size_t(i)]), meanDifference(frame, renders[size_t(j)]))
                << "video frame " << i << " against renders " << i << " and " << j;
        }
    }
}

// The clip is its own layer: frame 5 of a lossless clip renders exactly as the
// same picture rendered as a still, at a whole rate and at one the host's time
// base cannot hold exactly.
class ClipRender : public ::testing::TestWithParam<const char*> {};

TEST_P(ClipRender, FrameRendersAsTheSamePictureDoes) {
    ScratchDir dir;
    ASSERT_TRUE(runCommand(std::string("ffmpeg -v error -f lavfi -i testsrc2=s=160x96:r=") + GetParam() +
                           " -frames:v 8 -c:v png '" + dir / "clip.mov" + "'"));
    ASSERT_TRUE(runCommand("ffmpeg -v error -i '" + dir / "clip.mov" + "' -vf \"select=eq(n\\,5)\" -frames:v 1 '" +
                           dir / "still5.png" + "'"));
    const std::vector<std::string> look = {"--set", "objectType=Sphere", "--set", "sphereXDownsample=4"};
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), look.begin(), look.end());
        return runVoxtera(args);
    };
    const RunResult clip = with({"render", dir / "clip.mov", "-o", dir / "f_####.png"});
    ASSERT_EQ(clip.status, 0) << clip.err;
    EXPECT_EQ(entries(dir.path).size(), 2u + 8u);  // every frame of the clip, beside clip and still
    ASSERT_EQ(with({"render", dir / "still5.png", "-o", dir / "ref5.png"}).status, 0);
    EXPECT_EQ(vmedia::loadImage(dir / "f_0005.png").rgba, vmedia::loadImage(dir / "ref5.png").rgba);
    EXPECT_NE(vmedia::loadImage(dir / "f_0004.png").rgba, vmedia::loadImage(dir / "ref5.png").rgba);

    // A look file and --fit apply to a clip as to a still.
    writeText(dir / "look.json", "{\"objectType\": \"Sphere\", \"sphereXDownsample\": 4}");
    ASSERT_EQ(runVoxtera({"render", dir / "clip.mov", "-o", dir / "look_####.png", "--settings", dir / "look.json",
                          "--fit", "--frames", "5"}).status, 0);
    ASSERT_EQ(with({"render", dir / "still5.png", "-o", dir / "fit5.png", "--fit"}).status, 0);
    EXPECT_EQ(vmedia::loadImage(dir / "look_0005.png").rgba, vmedia::loadImage(dir / "fit5.png").rgba);

    const RunResult bad = with({"render", dir / "clip.mov", "-o", dir / "x.png", "--set", "noSuchControl=1"});
    EXPECT_EQ(bad.status, 2);
}

INSTANTIATE_TEST_SUITE_P(Video, ClipRender, ::testing::Values("25", "24000/1001"),
                         [](const auto& info) { return std::string(info.index ? "Ntsc" : "Whole"); });

// ---- a video as a composition's footage layer ----

struct PlateCase {
    double compRate;
    const char* plateRate;
    const char* timing;  // the plate layer's startTime, loop, hold members
    int frame;           // the composition frame rendered
    int shown;           // the plate's frame it shows; -1: refused
};

// A plate of 10 frames, worked by hand: frame = (t - startTime) x its rate,
// wrapped by loop, clamped by hold.
const PlateCase kPlates[] = {
    {30, "25", "", 6, 5},                                  // 0.2 s
    {30, "25", ", \"startTime\": 6", 12, 5},                // 0.4 s - 0.2 s
    {25, "25", ", \"loop\": true", 15, 5},
    {25, "25", ", \"hold\": true", 20, 9},
    {25, "25", ", \"startTime\": 4, \"hold\": true", 1, 0},   // before it starts, its first frame
    {24, "25", ", \"startTime\": \"0.5s\", \"loop\": true", 24, 2},  // 12.5 frames in
    {25, "25", "", 10, -1},                                // past its end
    {29.97, "30000/1001", "", 7, 7},                      // the same rate: the same frame
};

class VideoPlate : public ::testing::TestWithParam<PlateCase> {};

// The plate reaches the frame where the effect's own layer is hidden, so the
// frame number it shows can be read from the output.
TEST_P(VideoPlate, ShowsTheFrameOfItsTimeAsSequencesDo) {
    const PlateCase& c = GetParam();
    ScratchDir dir;
    ASSERT_TRUE(makeCountingVideo(dir / "plate.mov", c.plateRate, 10, "-c:v png"));
    writePng(dir / "fx.png", 128, 32, [](int, int) { return Rgba{0, 0, 0, 255}; });
    writeText(dir / "comp.json",
              "{\"composition\": {\"width\": 128, \"height\": 32, \"frameRate\": " + std::to_string(c.compRate) +
                  ", \"duration\": 40},\n \"layers\": [\n"
                  "  {\"name\": \"Fx\", \"type\": \"footage\", \"source\": \"fx.png\", \"visible\": false,"
                  " \"effect\": {\"objectType\": \"Point\"}},\n"
                  "  {\"name\": \"Plate\", \"type\": \"footage\", \"source\": \"plate.mov\"" + c.timing + "}]}\n");
    const RunResult r = runVoxtera({"render", dir / "comp.json", "-o", dir / "f_####.png", "--frames",
                                    std::to_string(c.frame), "--background", "black"});
    if (c.shown < 0) {
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("shows video frame 10"), std::string::npos) << r.err;
        return;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    const vmedia::RgbaImage out = vmedia::loadImage(dir / ("f_" + std::string(4 - std::to_string(c.frame).size(), '0') +
                                                           std::to_string(c.frame) + ".png"));
    EXPECT_EQ(countShown(vmedia::premultiply(out)), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Video, VideoPlate, ::testing::ValuesIn(kPlates));

// ---- what is refused, and what a failure leaves ----

std::string composition(const std::string& source) {
    return "{\"composition\": {\"width\": 128, \"height\": 32, \"frameRate\": 25, \"duration\": 10},\n"
           " \"layers\": [{\"name\": \"Clip\", \"type\": \"footage\", \"source\": \"" + source + "\",\n"
           "   \"effect\": {\"objectType\": \"Point\"}}]}\n";
}

TEST(VideoCommand, UnplayableVideoIsRefusedBeforeRenderingNamingIt) {
    ScratchDir dir;
    ASSERT_TRUE(makeCountingVideo(dir / "whole.mp4", "25", 10, "-c:v libx264 -pix_fmt yuv420p"));
    const std::string bytes = readFile(dir / "whole.mp4");
    writeText(dir / "cut.mp4", bytes.substr(0, bytes.size() / 2));
    writeText(dir / "comp.json", composition("cut.mp4"));
    struct Case {
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {{"render", dir / "cut.mp4", "-o", dir / "out/f_####.png"}},
        {{"render", dir / "cut.mp4", "-o", dir / "out/shot.mp4"}},
        {{"render", dir / "comp.json", "-o", dir / "out/shot.mp4"}},
        {{"render", dir / "comp.json", "-o", dir / "out/f_####.png"}},
    };
    for (const Case& c : cases) {
        const RunResult r = runVoxtera(c.args);
        EXPECT_EQ(r.status, 2) << c.args[3];
        EXPECT_NE(r.err.find("cut.mp4"), std::string::npos) << r.err;
        EXPECT_FALSE(fileExists(dir / "out")) << c.args[3];
    }
}

TEST(VideoCommand, DamagedFrameFailsThatFrameAndNoVideoIsLeft) {
    ScratchDir dir;
    ASSERT_TRUE(makeCountingVideo(dir / "clip.mov", "25", 10, "-c:v png"));
    std::string packets;
    ASSERT_TRUE(runCommand("ffprobe -v error -select_streams v:0 -show_entries packet=pos -of default=nw=1 '" + dir / "clip.mov" + "'",
                           &packets));
    std::vector<long> pos;
    std::istringstream lines(packets);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("pos=", 0) == 0) pos.push_back(std::atol(line.c_str() + 4));
    ASSERT_EQ(pos.size(), 10u);
    std::string bytes = readFile(dir / "clip.mov");
    for (long i = pos[5] + 60; i < pos[6] - 8; ++i) bytes[size_t(i)] = char(0x5A);
    writeText(dir / "clip.mov", bytes);
    writeText(dir / "comp.json", composition("clip.mov"));

    const RunResult frames = runVoxtera({"render", dir / "comp.json", "-o", dir / "png/f_####.png", "--jobs", "2"});
    EXPECT_EQ(frames.status, 1) << frames.err;
    EXPECT_NE(frames.err.find("frame 5"), std::string::npos) << frames.err;
    std::vector<std::string> written = entries(dir / "png");
    EXPECT_EQ(written.size(), 9u);
    EXPECT_EQ(std::count(written.begin(), written.end(), "f_0005.png"), 0);

    for (const char* jobs : {"1", "3"}) {
        const RunResult video = runVoxtera({"render", dir / "comp.json", "-o", dir / "mp4/shot.mp4", "--jobs", jobs});
        EXPECT_EQ(video.status, 1) << video.err;
        EXPECT_NE(video.err.find("shot.mp4 not written"), std::string::npos) << video.err;
        EXPECT_TRUE(entries(dir / "mp4").empty());
    }
}

TEST(VideoCommand, InterruptedVideoLeavesNothing) {
    ScratchDir dir;
    std::filesystem::create_directories(dir / "out");
    Child child = startVoxtera({"render", kDolly, "-o", dir / "out/shot.mp4", "--jobs", "2"});
    // Stop it as Ctrl-C would once frames are being handed over: a handed frame is
    // seen, or the shot's frames folder has stood half a second (the video takes
    // each frame as it lands, so one may come and go between two looks).
    int folderLooks = 0;
    for (int i = 0; i < 2000 && folderLooks < 100; ++i) {
        bool handed = false, folder = false;
        std::error_code gone;  // a folder may vanish mid-walk
        for (auto e = std::filesystem::recursive_directory_iterator(dir / "out", gone);
             !gone && e != std::filesystem::recursive_directory_iterator(); e.increment(gone)) {
            handed |= e->path().extension() == ".frame";
            folder = true;
        }
        if (handed) break;
        if (folder) ++folderLooks;
        ::usleep(5000);
    }
    ::kill(child.pid, SIGINT);
    const RunResult r = finish(child);
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_TRUE(entries(dir / "out").empty());
}

struct RefusedOutput {
    const char* output;
    const char* input;  // "example", "shot" or "odd composition" (721 x 480, over the example's 720 x 480)
    const char* says;
    const char* downsample = "1";
};

const RefusedOutput kRefused[] = {
    {"frame.exr", "example", "this build writes .png, .mp4, .mov, .webm files, not .exr"},
    {"frame.jpg", "example", "not .jpg"},
    {"frame", "example", "(the name has no extension)"},
    {"f_####.tif", "shot", "not .tif"},
    {"f_####.mp4", "shot", "a video holds every frame in one file"},
    {"odd.mp4", "example", "needs an even width and height, and the frames are 103 x 69", "7"},
    {"odd.webm", "shot", "needs an even width and height, and the frames are 103 x 69", "7"},
    {"odd_composition.mp4", "odd composition",
     "/odd_composition.mp4: .mp4 needs an even width and height, and the frames are 721 x 480 (.mov takes any size)"},
    {"odd_half.webm", "odd composition", "needs an even width and height, and the frames are 361 x 240", "2"},
};

class OutputFormat : public ::testing::TestWithParam<RefusedOutput> {};

TEST_P(OutputFormat, UnwritableExtensionIsRefusedBeforeAnythingRenders) {
    const RefusedOutput& c = GetParam();
    ScratchDir dir, inputs;
    const bool still = std::string(c.input) == "example";
    std::string input = still ? kExample : kDolly;
    if (std::string(c.input) == "odd composition") {
        input = inputs / "odd.json";
        writeText(input, R"({"composition": {"width": 721, "height": 480, "frameRate": 24, "duration": 2},
  "layers": [{"name": "Photo", "type": "footage", "source": ")" + kExample + R"(", "effect": {"objectType": "Point"}}]})");
    }
    std::vector<std::string> args = {"render", input, "-o", dir / c.output, "--progress", "--downsample", c.downsample};
    if (std::string(c.input) == "shot") args.insert(args.end(), {"--frames", "0"});
    const RunResult r = runVoxtera(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(".frames-"), std::string::npos) << r.err;  // never an internal temporary's name
    EXPECT_EQ(r.err.find("frame 1 of"), std::string::npos) << r.err;  // no progress: nothing rendered
    EXPECT_TRUE(entries(dir.path).empty());
}

INSTANTIATE_TEST_SUITE_P(Video, OutputFormat, ::testing::ValuesIn(kRefused), [](const auto& info) {
    std::string name = info.param.output;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

TEST(VideoCommand, DashWritesTheStillsPngToStandardOutput) {
    ScratchDir dir;
    ASSERT_EQ(runVoxtera({"render", kExample, "-o", dir / "file.png"}).status, 0);
    const RunResult r = runVoxtera({"render", kExample, "-o", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    writeText(dir / "piped.png", r.out);
    EXPECT_EQ(vmedia::loadImage(dir / "piped.png").rgba, vmedia::loadImage(dir / "file.png").rgba);
}

TEST(VideoCommand, EncodeMakesOneVideoOfASequenceAndRefusesGaps) {
    ScratchDir dir;
    for (int i = 3; i <= 8; ++i)
        writePng(dir / ("f_000" + std::to_string(i) + ".png"), 64, 48,
                 [i](int x, int y) { return Rgba{uint8_t(x * 4), uint8_t(y * 5), uint8_t(i * 30), 255}; });
    const RunResult r = runVoxtera({"encode", dir / "f_####.png", "-o", dir / "shot.webm", "--rate", "29.97"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto probe = probeVideo(dir / "shot.webm");
    EXPECT_EQ(probe["codec_name"], "vp9");
    EXPECT_EQ(probe["nb_read_frames"], "6");
    EXPECT_EQ(probe["r_frame_rate"], "30000/1001");

    std::filesystem::remove(dir / "f_0005.png");
    const RunResult gap = runVoxtera({"encode", dir / "f_%04d.png", "-o", dir / "gap.mp4"});
    EXPECT_EQ(gap.status, 2);
    EXPECT_NE(gap.err.find("f_0005.png is missing"), std::string::npos) << gap.err;
    const RunResult none = runVoxtera({"encode", dir / "g_####.png", "-o", dir / "none.mp4"});
    EXPECT_EQ(none.status, 2);
    const RunResult still = runVoxtera({"encode", dir / "f_####.png", "-o", dir / "still.png"});
    EXPECT_EQ(still.status, 2);
    EXPECT_FALSE(fileExists(dir / "gap.mp4"));
    EXPECT_FALSE(fileExists(dir / "none.mp4"));
}

// A folder several machines share: frames folders of dead runs go, a live
// run's stays, whichever machine it runs on.
TEST(VideoCommand, AShotsVideoRemovesOnlyTheFramesFoldersOfEndedRuns) {
    ScratchDir dir;
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const std::string gone = std::to_string(long(ended)), here = vmedia::thisHostTag();
    const auto twoHoursAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
    struct Case {
        std::string owner;
        bool old;  // nothing in it changed for two hours
        bool stays;
    } cases[] = {
        {here + "-" + gone, false, false},
        {gone, false, false},  // as older versions named it
        {here + "-" + std::to_string(long(::getpid())), false, true},
        {"render07-" + gone, false, true},  // another machine's ids say nothing here
        {"render08-" + gone, true, false},
        {"-" + gone, true, true},
        {"render09-x1", true, true},
    };
    std::filesystem::create_directories(dir / "out");
    for (const Case& c : cases) {
        const std::string folder = dir / ("out/.shot.mp4.frames-" + c.owner);
        std::filesystem::create_directories(folder);
        writeText(folder + "/f_00000001.png", "frame");
        if (c.old) {
            std::filesystem::last_write_time(folder + "/f_00000001.png", twoHoursAgo);
            std::filesystem::last_write_time(folder, twoHoursAgo);
        }
    }
    const RunResult r = runVoxtera({"render", kDolly, "-o", dir / "out/shot.mp4", "--frames", "0-1", "--downsample", "4"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const Case& c : cases)
        EXPECT_EQ(fileExists(dir / ("out/.shot.mp4.frames-" + c.owner + "/f_00000001.png")), c.stays) << c.owner;
    EXPECT_EQ(probeVideo(dir / "out/shot.mp4")["nb_read_frames"], "2");
}

// Debian's libx264 reads memory nobody set (the ffmpeg tool's own encodes of one
// set of frames change with MALLOC_PERTURB_), so a process whose heap holds
// other work may encode the same frames a hair apart: H.264 is compared by the
// mean difference of its decoded bytes, about 0.01 between such runs against
// 1.5 or more for another CRF or preset.
double meanDecodedDifference(const std::string& a, const std::string& b, const std::string& scratch) {
    auto raw = [&](const std::string& video) {
        const std::string out = scratch + "/" + std::filesystem::path(video).filename().string() + ".yuv";
        std::string log;
        if (!runCommand("ffmpeg -v error -y -i '" + video + "' -f rawvideo -pix_fmt yuv420p '" + out + "'", &log))
            return std::string();
        return readFile(out);
    };
    const std::string x = raw(a), y = raw(b);
    if (x.empty() || x.size() != y.size()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < x.size(); ++i) sum += std::abs(int(uint8_t(x[i])) - int(uint8_t(y[i])));
    return sum / double(x.size());
}

// A finished sequence encoded afterwards is the very video the shot writes
// itself, with the same codec options: one assembly of frames for both.
TEST(VideoCommand, EncodeOfTheFramesIsTheShotsOwnVideo) {
    ScratchDir dir;
    const std::vector<std::string> shot = {"--frames", "0-3", "--downsample", "4"};
    auto render = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"render", kDolly});
        args.insert(args.end(), shot.begin(), shot.end());
        return runVoxtera(args);
    };
    ASSERT_EQ(render({"-o", dir / "png/f_####.png"}).status, 0);
    struct Case {
        std::string video;
        std::vector<std::string> options;
    } cases[] = {
        {"a.mp4", {"--crf", "30", "--preset", "veryfast"}},
        {"b.webm", {"--crf", "40"}},
        {"c.mov", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> direct = {"-o", dir / ("shot-" + c.video)};
        direct.insert(direct.end(), c.options.begin(), c.options.end());
        ASSERT_EQ(render(direct).status, 0) << c.video;
        std::vector<std::string> encode = {"encode", dir / "png/f_####.png", "-o", dir / ("encoded-" + c.video), "--rate", "24"};
        encode.insert(encode.end(), c.options.begin(), c.options.end());
        const RunResult r = runVoxtera(encode);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "wrote " + dir / ("encoded-" + c.video) + " (4 frames, 180 x 120)\n");
        const std::string frames = decodedFrames(dir / ("shot-" + c.video));
        EXPECT_EQ(std::count(frames.begin(), frames.end(), '\n'), 4) << frames;
        if (c.video == "a.mp4")
            EXPECT_LT(meanDecodedDifference(dir / ("encoded-" + c.video), dir / ("shot-" + c.video), dir.path), 0.2);
        else
            EXPECT_EQ(decodedFrames(dir / ("encoded-" + c.video)), frames) << c.video;
    }
}

// What encode refuses, in its words, and what it leaves: nothing.
TEST(VideoCommand, EncodeNamesWhatIsWrongAndWritesNothing) {
    ScratchDir dir;
    const auto picture = [](int x, int y) { return Rgba{uint8_t(x * 4), uint8_t(y * 5), 90, 255}; };
    for (int i = 1; i <= 2; ++i) writePng(dir / ("f_000" + std::to_string(i) + ".png"), 64, 48, picture);
    writeText(dir / "bad_0001.png", "not a picture");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    } cases[] = {
        {{dir / "f_####.png", "-o", dir / "v.mp4", "--rate", "0"}, 2, "--rate 0.000000: use more than 0, up to 1000"},
        {{dir / "f_####.png", "-o", dir / "v.mp4", "--crf", "52"}, 2, "--crf 52"},
        {{dir / "f_####.png", "-o", dir / "v.mp4", "--preset", "warp"}, 2, "warp"},
        {{dir / "f_0001.png", "-o", dir / "v.mp4"}, 2, "f_0001.png has no #### or %04d for the frame number"},
        {{dir / "f_####.png", "-o", dir / "v.gif"}, 2, "output " + dir / "v.gif" + ": encode writes a video, .mp4, .mov or .webm"},
        {{dir / "bad_####.png", "-o", dir / "v.mp4"}, 1, "bad_0001.png"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"encode"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = runVoxtera(args);
        EXPECT_EQ(r.status, c.status) << c.says << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.rfind("voxtera: ", 0), 0u) << r.err;
    }
    EXPECT_EQ(entries(dir.path), (std::vector<std::string>{"bad_0001.png", "f_0001.png", "f_0002.png"}));
}

// A frame that does not read, past the first (read ahead on another thread), is
// the first one named, and nothing is written.
TEST(VideoCommand, EncodeNamesTheFirstFrameThatDoesNotReadAndWritesNothing) {
    struct Case {
        const char* name;
        std::vector<int> bad;
        bool dangling;  // a link to nothing, else bytes that are no picture
        std::string says;
    } cases[] = {
        {"two damaged frames", {6, 9}, false, "f_0006.png"},
        {"a frame's chunk fails its CRC", {7}, false, "f_0007.png"},
        {"a frame linked to nothing", {4}, true, "cannot open image"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        for (int i = 1; i <= 12; ++i) {
            const std::string path = dir / frameName(i);
            if (!std::count(c.bad.begin(), c.bad.end(), i))
                writePng(path, 64, 48, [i](int x, int y) { return Rgba{uint8_t(x * 4), uint8_t(y * 5), uint8_t(i * 20), 255}; });
            else if (c.dangling)
                std::filesystem::create_symlink(dir / "nowhere.png", path);
            else if (std::string(c.name).find("CRC") != std::string::npos)
                writeDamagedPng(path);
            else
                writeText(path, "not a picture");
        }
        const RunResult r = runVoxtera({"encode", dir / "f_####.png", "-o", dir / "v.mp4"});
        EXPECT_EQ(r.status, 1) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(dir / frameName(c.bad.front())), std::string::npos) << c.name << ": " << r.err;
        for (size_t k = 1; k < c.bad.size(); ++k)
            EXPECT_EQ(r.err.find(frameName(c.bad[k])), std::string::npos) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(dir / "v.mp4 not written"), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(listFolder(dir.path).size(), 12u) << c.name;
    }
}

// A frame of another size is the user's sequence at fault: named, and nothing written.
TEST(VideoCommand, EncodeRefusesAFrameOfAnotherSizeNamingIt) {
    ScratchDir dir;
    for (int i = 1; i <= 3; ++i)
        writePng(dir / ("f_000" + std::to_string(i) + ".png"), i == 2 ? 32 : 64, 48,
                 [](int x, int y) { return Rgba{uint8_t(x * 4), uint8_t(y * 5), 90, 255}; });
    const RunResult r = runVoxtera({"encode", dir / "f_####.png", "-o", dir / "sizes.mp4"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("f_0002.png is 32 x 48"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("64 x 48"), std::string::npos) << r.err;
    EXPECT_FALSE(fileExists(dir / "sizes.mp4"));
    EXPECT_EQ(entries(dir.path).size(), 3u);
}

// encode takes the frames the pattern names, exactly as it names them, and
// refuses what render refuses.
TEST(VideoCommand, EncodeTakesExactlyThePatternsNamesAndEvenSizes) {
    ScratchDir dir;
    const auto picture = [](int x, int y) { return Rgba{uint8_t(x * 4), uint8_t(y * 5), 90, 255}; };
    for (int i = 0; i <= 3; ++i) writePng(dir / ("f_000" + std::to_string(i) + ".png"), 64, 48, picture);
    writePng(dir / "f_00004.png", 64, 48, picture);  // another padding: not a frame of f_####.png
    for (int i = 0; i <= 2; ++i) writePng(dir / ("g_" + std::to_string(i) + ".png"), 64, 48, picture);
    writePng(dir / "g_03.png", 64, 48, picture);
    for (int i = 1; i <= 2; ++i) writePng(dir / ("odd_000" + std::to_string(i) + ".png"), 63, 47, picture);
    struct Case {
        const char* pattern;
        const char* output;
        int status;
        std::string says;
    } cases[] = {
        {"f_####.png", "f.mp4", 0, "(4 frames, 64 x 48)"},
        {"f_%04d.png", "f4.mp4", 0, "(4 frames, 64 x 48)"},
        {"f_%05d.png", "f5.mp4", 0, "(1 frames, 64 x 48)"},
        {"g_%d.png", "g.mp4", 0, "(3 frames, 64 x 48)"},
        {"g_####.png", "none.mp4", 2, "no files match " + dir / "g_####.png" + " (names such as " + dir / "g_0001.png"},
        {"odd_####.png", "odd.mp4", 2, "output " + dir / "odd.mp4" + ": .mp4 needs an even width and height, and the "
                                       "frames are 63 x 47"},
        {"odd_####.png", "odd.webm", 2, "needs an even width and height"},
        {"odd_####.png", "odd.mov", 0, "(2 frames, 63 x 47)"},
    };
    for (const Case& c : cases) {
        const RunResult r = runVoxtera({"encode", dir / c.pattern, "-o", dir / c.output});
        EXPECT_EQ(r.status, c.status) << c.pattern << " -> " << c.output << ": " << r.err;
        EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
        EXPECT_EQ(fileExists(dir / c.output), c.status == 0) << c.output;
    }
    EXPECT_EQ(probeVideo(dir / "f.mp4")["nb_read_frames"], "4");
    EXPECT_EQ(probeVideo(dir / "g.mp4")["nb_read_frames"], "3");
}

// Footage is files only: a FIFO is refused before anything waits on it, a URL
// is a file name in the composition's folder, and no shot writes over its clip.
TEST(VideoCommand, FootageIsRegularFilesInTheCompositionsFolder) {
    ScratchDir dir;
    ASSERT_TRUE(makeCountingVideo(dir / "clip.mp4", "25", 4, "-c:v libx264 -pix_fmt yuv420p"));
    const std::string clip = readFile(dir / "clip.mp4");
    FifoWithWatchdog fifo(dir / "pipe.mp4");
    writeText(dir / "fifo.json", composition("pipe.mp4"));
    writeText(dir / "url.json", composition("http://127.0.0.1:9/x.mp4"));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    } cases[] = {
        {{"render", dir / "pipe.mp4", "-o", dir / "out/f_####.png"}, 2,
         "cannot open video " + dir / "pipe.mp4" + ": not a regular file"},
        {{"render", dir / "fifo.json", "-o", dir / "out/f_####.png"}, 2, "pipe.mp4: not a regular file"},
        {{"render", dir / "url.json", "-o", dir / "out/f_####.png"}, 2,
         "cannot open video " + dir / "http://127.0.0.1:9/x.mp4" + ": No such file"},
        {{"render", dir / "clip.mp4", "-o", dir / "clip.mp4"}, 2,
         "output " + dir / "clip.mp4" + " is the footage of layer \"clip\""},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const RunResult r = runVoxtera(c.args);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8)) << c.args[1];
        EXPECT_EQ(r.status, c.status) << c.args[1] << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fileExists(dir / "out")) << c.args[1];
    }
    EXPECT_EQ(readFile(dir / "clip.mp4"), clip);
}

// What is not a regular file is refused, not waited on: a FIFO in a sequence,
// also behind a link, and a FIFO or a folder given to the studio.
TEST(VideoCommand, EncodeAndTheStudioRefuseWhatIsNotARegularFile) {
    ScratchDir dir;
    for (const char* folder : {"fifo", "linked"}) {
        std::filesystem::create_directories(dir / folder);
        for (const char* name : {"/f_0001.png", "/f_0003.png"})
            writePng(dir / (folder + std::string(name)), 16, 8, [](int x, int y) { return Rgba{uint8_t(x * 9), uint8_t(y * 20), 0, 255}; });
    }
    std::filesystem::create_symlink(dir / "pipe.png", dir / "linked/f_0002.png");
    std::filesystem::create_directories(dir / "folder.json");
    struct Case {
        std::vector<std::string> args;
        std::string fifo;  // made for the case alone, so that each has its watchdog
        int status;
        std::string says;
    } cases[] = {
        {{"encode", dir / "fifo/f_####.png", "-o", dir / "out.mp4"}, dir / "fifo/f_0002.png", 1,
         "cannot open image " + dir / "fifo/f_0002.png" + ": not a regular file; " + dir / "out.mp4" + " not written"},
        {{"encode", dir / "linked/f_####.png", "-o", dir / "out.mp4"}, dir / "pipe.png", 1,
         "cannot open image " + dir / "linked/f_0002.png" + ": not a regular file"},
        {{"studio", dir / "pipe.json", "--port", "0"}, dir / "pipe.json", 2,
         "cannot read " + dir / "pipe.json" + ": not a regular file"},
        {{"studio", dir / "folder.json", "--port", "0"}, "", 2, "cannot read " + dir / "folder.json" + ": is a directory"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<FifoWithWatchdog> fifo;
        if (!c.fifo.empty()) fifo = std::make_unique<FifoWithWatchdog>(c.fifo);
        const auto start = std::chrono::steady_clock::now();
        const RunResult r = runVoxtera(c.args);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8)) << c.args[1];
        EXPECT_EQ(r.status, c.status) << c.args[1] << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fileExists(dir / "out.mp4")) << c.args[1];
    }
}

}  // namespace
