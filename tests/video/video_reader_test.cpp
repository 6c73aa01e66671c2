// Video footage as the host sees it: the right frame at each composition time,
// exact after any seek, alpha and colour as the file means them, and files that
// cannot be played refused with their name.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "media/video/video_reader.h"
#include "test_support.h"
#include "video_fixtures.h"

using vmedia::Rate;
using vmedia::VideoError;
using vmedia::VideoReader;

namespace {

// One counting video per (codec, rate), made once for the whole program.
struct CountingVideos {
    static std::string path(const std::string& key) {
        static ScratchFolder folder;
        static std::map<std::string, std::string> made;
        auto it = made.find(key);
        if (it != made.end()) return it->second;
        const size_t dash = key.find('-');
        const std::string kind = key.substr(0, dash), rate = key.substr(dash + 1);
        // Key frames every 12 frames and B-frames, so that reaching a frame
        // means seeking to a key frame and decoding forward.
        const std::string encode = kind == "vp9" ? "-c:v libvpx-vp9 -g 12 -crf 30 -b:v 0 -deadline realtime"
                                                 : "-c:v libx264 -g 12 -bf 2 -pix_fmt yuv420p";
        const std::string file = folder / (kind + "-" + std::to_string(made.size()) + (kind == "vp9" ? ".webm" : ".mp4"));
        if (!makeCountingVideo(file, rate, 120, encode)) return "";
        made[key] = file;
        return file;
    }
};

double compTime(long long compFrame, double compRate) {
    const Rate r = vmedia::rateFromNumber(compRate);
    return double(compFrame) * r.den / r.num;
}

struct MappingCase {
    const char* video;    // codec-rate of the file
    double compRate;      // frames a second of the composition
    double startTime;     // where the video's first frame sits in the composition
    long long compFrame;  // the composition frame rendered
    int expected;         // the video frame it shows; -1 before the first frame
};

// Worked by hand: frame = floor((compFrame / compRate - startTime) * fileRate).
const MappingCase kMapping[] = {
    {"h264-24", 24, 0, 10, 10},
    {"h264-24", 30, 0, 10, 8},    // 1/3 s lands exactly on frame 8
    {"h264-24", 30, 0, 11, 8},    // 8.8
    {"h264-24000/1001", 24, 0, 24, 23},  // 1 s = 23.976 frames
    {"h264-24000/1001", 23.976, 0, 100, 100},
    {"h264-25", 30, 0.5, 45, 25},  // 1.5 s - 0.5 s
    {"h264-25", 24, 0, 0, 0},
    {"h264-30000/1001", 30, 0, 90, 89},  // 3 s = 89.91 frames
    {"h264-30000/1001", 29.97, 0, 119, 119},
    {"h264-30", 60, 0, 61, 30},     // 30.5
    {"h264-30", 25, -1, 20, 54},    // 1.8 s into the video, exactly frame 54
    {"h264-60", 24, 0, 47, 117},    // 117.5
    {"h264-60", 23.976, 0.25, 10, 10},  // 10.025
    {"h264-24", 25, 2, 40, -1},     // 0.4 s before the video starts
    {"vp9-30000/1001", 29.97, 0, 77, 77},  // millisecond time stamps, rounded
    {"vp9-24", 30, 0, 50, 40},
};

class FrameMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(FrameMapping, ShowsTheLastFrameAtOrBeforeTheTime) {
    const MappingCase& c = GetParam();
    const std::string file = CountingVideos::path(c.video);
    ASSERT_FALSE(file.empty());
    VideoReader reader(file);
    const long long index = vmedia::videoFrameAt(compTime(c.compFrame, c.compRate), c.startTime, reader.info().rate);
    if (c.expected < 0) {
        EXPECT_LT(index, 0);
        EXPECT_THROW(reader.frame(index), VideoError);
        return;
    }
    EXPECT_EQ(index, c.expected);
    // From the reader's first frame, so every row but the first reaches its frame by seeking.
    EXPECT_EQ(countShown(*reader.frame(index)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Video, FrameMapping, ::testing::ValuesIn(kMapping), [](const auto& info) {
    std::string name = std::string(info.param.video) + "_at_" + std::to_string(info.index);
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

TEST(VideoReader, ReadsTheFileRateSizeAndLength) {
    VideoReader reader(CountingVideos::path("h264-30000/1001"));
    const vmedia::VideoInfo& info = reader.info();
    EXPECT_EQ(info.rate.num, 30000);
    EXPECT_EQ(info.rate.den, 1001);
    EXPECT_EQ(info.width, 128);
    EXPECT_EQ(info.height, 32);
    EXPECT_EQ(info.frameCount, 120);
    EXPECT_EQ(info.codec, "h264");
    EXPECT_FALSE(info.alpha);
}

TEST(VideoReader, CountsFramesOfFilesWithoutAnIndexOfThem) {
    VideoReader reader(CountingVideos::path("vp9-24"));
    EXPECT_FALSE(reader.info().frameCountExact);
    EXPECT_EQ(countShown(*reader.frame(17)), 17);
    EXPECT_EQ(reader.countFrames(), 120);
    EXPECT_EQ(countShown(*reader.frame(18)), 18);
    EXPECT_EQ(countShown(*reader.frame(119)), 119);
    EXPECT_THROW(reader.frame(120), VideoError);
}

TEST(VideoReader, ReadsInOrderWithoutSeekingAndSeeksExactlyElsewhere) {
    VideoReader reader(CountingVideos::path("h264-25"));
    for (int i = 0; i < 120; ++i) ASSERT_EQ(countShown(*reader.frame(i)), i) << "frame " << i;
    EXPECT_EQ(reader.seeks(), 0);
    const int jumps[] = {5, 100, 99, 13, 12, 0, 119, 60, 61};
    for (int i : jumps) EXPECT_EQ(countShown(*reader.frame(i)), i) << "frame " << i;
    EXPECT_GT(reader.seeks(), 0);
    EXPECT_THROW(reader.frame(120), VideoError);
    EXPECT_EQ(countShown(*reader.frame(3)), 3);  // still usable after a frame past the end
}

// ---- alpha ----

struct AlphaCase {
    const char* name;
    const char* encode;
    const char* extension;
    int tolerance;  // levels
};

const AlphaCase kAlpha[] = {
    {"ProRes4444", "-c:v prores_ks -profile:v 4444 -pix_fmt yuva444p10le", ".mov", 2},
    {"Vp9Webm", "-c:v libvpx-vp9 -pix_fmt yuva420p -crf 4 -b:v 0 -deadline realtime", ".webm", 4},
    {"PngInMov", "-c:v png -pix_fmt rgba", ".mov", 0},
    {"QuickTimeAnimation", "-c:v qtrle -pix_fmt argb", ".mov", 0},
};

class AlphaKept : public ::testing::TestWithParam<AlphaCase> {};

TEST_P(AlphaKept, AlphaRampSurvivesAndColourIsPremultiplied) {
    const AlphaCase& c = GetParam();
    ScratchFolder folder;
    const std::string file = folder / (std::string("alpha") + c.extension);
    // Opaque-less orange whose alpha climbs 4 levels a column.
    ASSERT_TRUE(runCommand(std::string("ffmpeg -v error -y -f lavfi -i color=black:s=64x16:r=25 -vf "
                                       "\"format=rgba,geq=r=255:g=128:b=0:a='4*X'\" -frames:v 2 ") +
                           c.encode + " '" + file + "'"));
    VideoReader reader(file);
    EXPECT_TRUE(reader.info().alpha);
    const vhost::Image& image = *reader.frame(1);
    for (int x = 2; x < 62; x += 6) {
        const PF_Pixel p = image.at(x, 8);
        EXPECT_NEAR(p.alpha, 4 * x, c.tolerance) << "column " << x;
        EXPECT_NEAR(p.red, p.alpha, c.tolerance + 2) << "column " << x;  // 255 premultiplied
        EXPECT_NEAR(p.green, 128 * p.alpha / 255, c.tolerance + 2) << "column " << x;
        EXPECT_LE(p.blue, 2) << "column " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Video, AlphaKept, ::testing::ValuesIn(kAlpha),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- colour ----

struct ColourCase {
    const char* name;
    const char* size;
    const char* matrix;  // the matrix the file was encoded with
    const char* range;   // tv or pc
    const char* tags;    // what the file says of itself
};

// BT.601 and BT.709 differ by about 15 levels of green on this colour, so a
// wrong matrix shows.
const ColourCase kColour[] = {
    {"UntaggedSdIsBt601", "320x240", "bt601", "tv", ""},
    {"UntaggedHdIsBt709", "1280x720", "bt709", "tv", ""},
    {"UntaggedWideIsBt709", "1280x480", "bt709", "tv", ""},
    {"TaggedBt709OnSd", "320x240", "bt709", "tv", "-colorspace bt709 -color_range tv"},
    {"TaggedBt601OnHd", "1280x720", "bt601", "tv", "-colorspace smpte170m -color_range tv"},
    {"TaggedFullRange", "320x240", "bt601", "pc", "-colorspace smpte170m -color_range pc"},
};

class ColourMatrix : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourMatrix, ConvertsWithTheFilesMatrixAndRange) {
    const ColourCase& c = GetParam();
    ScratchFolder folder;
    const std::string file = folder / "colour.mp4";
    ASSERT_TRUE(runCommand(std::string("ffmpeg -v error -y -f lavfi -i color=c=0xC83C28:s=") + c.size +
                           ":r=25 -vf \"scale=out_color_matrix=" + c.matrix + ":out_range=" + c.range +
                           ",format=yuv444p\" -frames:v 1 -c:v libx264 -qp 0 " + c.tags + " '" + file + "'"));
    VideoReader reader(file);
    const vhost::Image& image = *reader.frame(0);
    const PF_Pixel p = image.at(image.width / 2, image.height / 2);
    EXPECT_NEAR(p.red, 0xC8, 3);
    EXPECT_NEAR(p.green, 0x3C, 3);
    EXPECT_NEAR(p.blue, 0x28, 3);
    EXPECT_EQ(p.alpha, 255);
}

INSTANTIATE_TEST_SUITE_P(Video, ColourMatrix, ::testing::ValuesIn(kColour),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- files that cannot be played ----

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string openError(const std::string& path) {
    try {
        VideoReader reader(path);
    } catch (const VideoError& e) {
        return e.what();
    }
    return "";
}

TEST(VideoReader, RefusesFilesThatCannotBePlayedNamingThem) {
    ScratchFolder folder;
    const std::string whole = folder / "whole.mp4";
    ASSERT_TRUE(makeCountingVideo(whole, "25", 50, "-c:v libx264 -pix_fmt yuv420p"));
    const std::string bytes = readAll(whole);
    writeAll(folder / "truncated.mp4", bytes.substr(0, bytes.size() / 2));
    // The index first and the frames cut off: opens, but no frame decodes.
    const std::string faststart = folder / "faststart.mp4";
    ASSERT_TRUE(makeCountingVideo(faststart, "25", 50, "-c:v libx264 -pix_fmt yuv420p -movflags +faststart"));
    const std::string front = readAll(faststart);
    writeAll(folder / "cut.mp4", front.substr(0, front.find("mdat") + 40));
    writeAll(folder / "text.mp4", "not a video at all\n");
    ASSERT_TRUE(runCommand("ffmpeg -v error -y -f lavfi -i anullsrc -t 0.5 '" + folder / "sound.m4a" + "'"));

    for (const char* name : {"truncated.mp4", "cut.mp4", "text.mp4", "missing.mp4", "sound.m4a"}) {
        const std::string message = openError(folder / name);
        EXPECT_NE(message.find(folder / name), std::string::npos) << name << ": " << message;
    }
}

TEST(VideoReader, OneFrameFileHasOneFrameAndNoFrameFileIsRefused) {
    ScratchFolder folder;
    const std::string one = folder / "one.mp4";
    ASSERT_TRUE(makeCountingVideo(one, "25", 1, "-c:v libx264 -pix_fmt yuv420p"));
    VideoReader reader(one);
    EXPECT_EQ(reader.info().frameCount, 1);
    EXPECT_EQ(countShown(*reader.frame(0)), 0);
    EXPECT_THROW(reader.frame(1), VideoError);

    // A stream with no frames at all: a Matroska file cut after its headers.
    const std::string none = folder / "none.mkv";
    ASSERT_TRUE(makeCountingVideo(folder / "some.mkv", "25", 5, "-c:v ffv1"));
    const std::string bytes = readAll(folder / "some.mkv");
    writeAll(none, bytes.substr(0, bytes.find("\x1f\x43\xb6\x75")));  // up to the first cluster
    const std::string message = openError(none);
    EXPECT_NE(message.find(none), std::string::npos) << message;
}

// Frames whose bytes are damaged fail themselves, and only themselves: the frames
// on either side still come out right, never the one before in their place.
TEST(VideoReader, DamagedFramesFailAloneAndAreNeverReplacedByAnother) {
    ScratchFolder folder;
    const std::string file = folder / "png.mov";
    ASSERT_TRUE(makeCountingVideo(file, "25", 10, "-c:v png"));
    std::string packets;
    ASSERT_TRUE(runCommand("ffprobe -v error -select_streams v:0 -show_entries packet=pos,size -of default=nw=1 '" +
                               file + "'",
                           &packets));
    std::vector<long> pos, size;
    std::istringstream lines(packets);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("pos=", 0) == 0) pos.push_back(std::atol(line.c_str() + 4));
        if (line.rfind("size=", 0) == 0) size.push_back(std::atol(line.c_str() + 5));
    }
    ASSERT_EQ(pos.size(), 10u);
    ASSERT_EQ(size.size(), 10u);
    std::string bytes = readAll(file);
    for (size_t damaged : {5, 6})
        for (long i = pos[damaged] + size[damaged] / 2; i < pos[damaged] + size[damaged] - 4; ++i) bytes[size_t(i)] = char(0xA5);
    writeAll(file, bytes);

    auto failure = [](VideoReader& reader, long long index) -> std::string {
        try {
            reader.frame(index);
        } catch (const VideoError& e) {
            return e.what();
        }
        return "decoded";
    };
    VideoReader reader(file);
    EXPECT_EQ(countShown(*reader.frame(4)), 4);
    EXPECT_EQ(failure(reader, 5), "cannot decode frame 5 of " + file);
    EXPECT_EQ(failure(reader, 6), "cannot decode frame 6 of " + file);
    EXPECT_EQ(countShown(*reader.frame(7)), 7);
    EXPECT_EQ(failure(reader, 6), "cannot decode frame 6 of " + file);  // reached by seeking back
    EXPECT_EQ(countShown(*reader.frame(9)), 9);
    VideoReader fresh(file);
    EXPECT_EQ(failure(fresh, 6), "cannot decode frame 6 of " + file);  // passing frame 5 on the way
}

// Camera .mts footage: B-frames decoded before the first frame shown, and the
// stream's clock starting well after zero.
TEST(VideoReader, TransportStreamsWithBFramesStartAtTheirFirstFrameShown) {
    struct Case {
        const char* file;
        const char* encode;
    } cases[] = {
        {"h264.ts", "-c:v libx264 -g 12 -bf 2 -pix_fmt yuv420p"},
        {"mpeg2.ts", "-c:v mpeg2video -g 12 -bf 2 -q:v 2"},
        {"camera.mts", "-c:v libx264 -g 12 -bf 3 -pix_fmt yuv420p -f mpegts -output_ts_offset 3600"},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        ASSERT_TRUE(makeCountingVideo(folder / c.file, "25", 30, c.encode)) << c.file;
        VideoReader reader(folder / c.file);
        EXPECT_EQ(countShown(*reader.frame(0)), 0) << c.file;
        EXPECT_EQ(countShown(*reader.frame(1)), 1) << c.file;
        EXPECT_EQ(countShown(*reader.frame(25)), 25) << c.file;
        EXPECT_EQ(countShown(*reader.frame(0)), 0) << c.file;  // sought back to the start
        EXPECT_EQ(reader.countFrames(), 30) << c.file;
        EXPECT_EQ(countShown(*reader.frame(13)), 13) << c.file;
    }
}

// Only files: a FIFO is refused before anything waits on it, and a name that
// reads as a URL is a file name.
TEST(VideoReader, OpensRegularFilesOnlyAndNeverTheNetwork) {
    ScratchFolder folder;
    {
        FifoWithWatchdog fifo(folder / "clip.mp4");
        const auto start = std::chrono::steady_clock::now();
        const std::string message = openError(folder / "clip.mp4");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(message, "cannot open video " + folder / "clip.mp4" + ": not a regular file");
    }

    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ASSERT_EQ(::listen(server, 4), 0);
    std::atomic<int> connections{0};
    std::atomic<bool> stop{false};
    std::thread accepter([&] {
        while (!stop) {
            pollfd p{server, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int client = ::accept(server, nullptr, nullptr);
            if (client >= 0) {
                ++connections;
                ::close(client);  // an answer of nothing: a fetch fails at once
            }
        }
    });
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x.mp4";
    for (const std::string& name : {url, "concat:" + url, "file:" + url}) {
        const std::string message = openError(name);
        EXPECT_NE(message.find("cannot open video " + name + ": No such file"), std::string::npos) << message;
    }
    stop = true;
    accepter.join();
    ::close(server);
    EXPECT_EQ(connections, 0);
}

// A decoder that conceals damage gives the frame out as if whole and says so
// only in its log: here HEVC's frame 6 refers to the damaged frame 5 ("Could not
// find ref with POC 5"), and fails with it; the frames before still decode.
TEST(VideoReader, FramesTheDecoderReportsErrorsInFail) {
    ScratchFolder folder;
    const std::string file = folder / "hevc.mp4";
    ASSERT_TRUE(makeCountingVideo(file, "25", 10, "-c:v libx265 -g 12 -bf 0 -x265-params log-level=error -pix_fmt yuv420p"));
    std::string packets;
    ASSERT_TRUE(runCommand("ffprobe -v error -select_streams v:0 -show_entries packet=pos,size -of csv=p=0 '" + file + "'",
                           &packets));
    std::vector<std::pair<long, long>> where;  // position, size
    std::istringstream lines(packets);
    for (std::string line; std::getline(lines, line);)
        if (const size_t comma = line.find(','); comma != std::string::npos)
            where.emplace_back(std::atol(line.c_str() + comma + 1), std::atol(line.c_str()));
    ASSERT_EQ(where.size(), 10u);
    std::string bytes = readAll(file);
    const long from = where[5].first + 4 + where[5].second / 5;
    for (long i = from; i < from + 4; ++i) bytes[size_t(i)] = char(~bytes[size_t(i)]);
    writeAll(file, bytes);
    std::string log;
    runCommand("ffmpeg -v error -i '" + file + "' -f null - 2>&1", &log);
    ASSERT_NE(log.find("Could not find ref with POC 5"), std::string::npos) << log;

    for (long long first : {4, 0}) {
        VideoReader reader(file);
        EXPECT_EQ(countShown(*reader.frame(first)), first);
        EXPECT_THROW(reader.frame(5), VideoError);
        EXPECT_THROW(reader.frame(6), VideoError);
    }
}

// Damaged H.264 in MPEG-TS: the decoder reports an error, then decodes the
// frames after it from what the damage spoilt, or drops them, without a word. Until the next key frame each of them fails, and none shows
// another frame in its place.
struct DamagedStream {
    const char* name;
    int frames;
    size_t packet;
    long from;        // bytes flipped from this far into the packet's first transport packet
    const char* log;  // what FFmpeg says of it
    std::vector<int> shown;  // -1: fails
};

const DamagedStream kDamaged[] = {
    {"FramesAfterAnErrorSpoilt", 12, 4, 172, "error while decoding MB", {0, 1, 2, 3, -1, -1, -1, -1, 8, 9, 10, 11}},
    // Into the next transport packet's header: frame 5 is lost.
    {"AFrameDroppedAfterAnError", 12, 4, 186, "Reference 4 >= 4", {0, 1, 2, 3, -1, -1, -1, -1, 8, 9, 10, 11}},
    // Frames 14 and 15 never come out of the decoder, which had logged the damage
    // for later frames of the stream.
    {"FramesDroppedAfterAnError", 30, 16, 139, "Missing reference picture",
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 24, 25, 26, 27, 28, 29}},
};

void PrintTo(const DamagedStream& d, std::ostream* os) { *os << d.name; }

class DamagedTransportStream : public ::testing::TestWithParam<DamagedStream> {};

TEST_P(DamagedTransportStream, FramesAfterDamageFailUntilAKeyFrame) {
    const DamagedStream& c = GetParam();
    ScratchFolder folder;
    const std::string file = folder / "damaged.ts";
    ASSERT_TRUE(makeCountingVideo(file, "25", c.frames, "-c:v libx264 -g 12 -bf 2 -pix_fmt yuv420p"));
    std::string packets;
    ASSERT_TRUE(runCommand("ffprobe -v error -select_streams v:0 -show_entries packet=pos -of csv=p=0 '" + file + "'",
                           &packets));
    std::vector<long> pos;
    std::istringstream lines(packets);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) pos.push_back(std::atol(line.c_str()));
    ASSERT_EQ(pos.size(), size_t(c.frames));
    std::string bytes = readAll(file);
    for (long i = pos[c.packet] + c.from; i < pos[c.packet] + c.from + 3; ++i) bytes[size_t(i)] = char(~bytes[size_t(i)]);
    writeAll(file, bytes);
    std::string log;
    runCommand("ffmpeg -v error -i '" + file + "' -f null - 2>&1", &log);
    ASSERT_NE(log.find(c.log), std::string::npos) << log;

    auto shown = [](VideoReader& reader, long long index) {
        try {
            return countShown(*reader.frame(index));
        } catch (const VideoError&) {
            return -1;
        }
    };
    VideoReader inOrder(file);
    std::vector<int> got;
    for (long long i = 0; i < c.frames; ++i) got.push_back(shown(inOrder, i));
    EXPECT_EQ(got, c.shown);
    for (long long i : {6, 3, 8, 5}) {  // by seeking, and each from a fresh start
        VideoReader fresh(file);
        EXPECT_EQ(shown(inOrder, i), c.shown[size_t(i)]) << i;
        EXPECT_EQ(shown(fresh, i), c.shown[size_t(i)]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Video, DamagedTransportStream, ::testing::ValuesIn(kDamaged),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
