// Video files as a player sees them (ffprobe, and the frames decoded back), and
// nothing left behind by a file that was not completed.
#include <gtest/gtest.h>

#include <dirent.h>
#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "media/reorder_buffer.h"
#include "media/video/video_reader.h"
#include "media/video/video_writer.h"
#include "video_fixtures.h"

using vmedia::Rate;
using vmedia::VideoError;
using vmedia::VideoReader;
using vmedia::VideoWriter;

namespace {

// Writes small videos through VideoWriter and judges the finished files by reading them back with
// ffprobe, VideoReader or frame checksums. Most pictures carry their own frame number, so a lost,
// repeated or swapped frame shows as a wrong number. A writer works on a temporary file until
// finish(), so the tests read a file after that call and list the folder to see what remains. The
// size gives eight blocks of 16 pixels, enough for frame numbers 0 to 255.
constexpr int kWidth = 128, kHeight = 32;

// The counting pattern of video_fixtures with an alpha ramp across each block.
std::vector<uint8_t> countingFrame(int number) {
    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &rgba[(size_t(y) * kWidth + x) * 4];
            const uint8_t v = (number >> (x / 16)) & 1 ? 255 : 0;
            p[0] = p[1] = p[2] = v;
            p[3] = uint8_t(15 * (x % 16) + 30);
        }
    return rgba;
}

// Names come in the order readdir gives them, unsorted. A folder that cannot be opened yields an
// empty list, the same as an empty folder.
std::vector<std::string> folderEntries(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (dirent* e = ::readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        ::closedir(dir);
    }
    return names;
}

struct OutputCase {
    const char* file;
    Rate rate;
    int frames;
    const char* codec;
    const char* pixelFormat;  // as ffprobe decodes it (ProRes 4444 decodes to 12 bits)
    const char* alphaTag;     // webm's alpha_mode tag, "" where none
    // In seconds, frames * den / num: 12 frames at 30000/1001 last 12 * 1001 / 30000 = 0.4004.
    const char* duration;
};

// The upper-case .MP4 row checks that the extension's case does not change the format chosen. WebM
// stores VP9 alpha beside the main picture, so its pixel format reads yuv420p and the alpha_mode
// tag is what reveals the alpha.
const OutputCase kOutputs[] = {
    {"shot.mp4", {25, 1}, 10, "h264", "yuv420p", "", "0.400000"},
    {"shot.MP4", {30000, 1001}, 12, "h264", "yuv420p", "", "0.400400"},
    {"shot.mov", {24000, 1001}, 6, "prores", "yuva444p12le", "", "0.250250"},
    {"shot.webm", {24, 1}, 12, "vp9", "yuv420p", "1", "0.500000"},
};

class VideoOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(VideoOutput, PlayersSeeTheCodecFormatRateLengthAndEveryFrameInOrder) {
    const OutputCase& c = GetParam();
    ScratchFolder folder;
    const std::string path = folder / c.file;
    {
        VideoWriter writer(path, kWidth, kHeight, c.rate);
        for (int i = 0; i < c.frames; ++i) writer.write(countingFrame(i).data());
        // While frames are being written, only the temporary name may exist; the requested name
        // appears with finish().
        EXPECT_TRUE(fileExists(writer.temporaryPath()));
        EXPECT_FALSE(fileExists(path));
        writer.finish();
    }
    // Exactly one entry means the temporary file is gone as well as the finished one being in
    // place.
    EXPECT_EQ(folderEntries(folder.path), std::vector<std::string>{c.file});

    // Looking up a field ffprobe did not report gives an empty string, which then fails its
    // comparison.
    auto probe = probeVideo(path);
    EXPECT_EQ(probe["codec_name"], c.codec);
    EXPECT_EQ(probe["pix_fmt"], c.pixelFormat);
    EXPECT_EQ(probe["width"], std::to_string(kWidth));
    EXPECT_EQ(probe["height"], std::to_string(kHeight));
    EXPECT_EQ(probe["nb_read_frames"], std::to_string(c.frames));
    EXPECT_EQ(probe["r_frame_rate"], std::to_string(c.rate.num) + "/" + std::to_string(c.rate.den));
    // The tolerance leaves room for containers that keep time in whole milliseconds.
    EXPECT_NEAR(std::stod(probe["format.duration"]), std::stod(c.duration), 0.0015);
    if (*c.alphaTag) {
        EXPECT_EQ(probe["TAG:alpha_mode"], c.alphaTag);
    }

    VideoReader reader(path);
    // The expected flag is derived from the path's own format, so the reader has to find alpha
    // exactly where the writer's format table promises it.
    EXPECT_EQ(reader.info().alpha, vmedia::videoFormatHasAlpha([&] {
        vmedia::VideoFormat f{};
        vmedia::videoFormatForPath(path, f);
        return f;
    }()));
    for (int i = 0; i < c.frames; ++i) {
        const vhost::Image& image = *reader.frame(i);
        if (!reader.info().alpha) {
            EXPECT_EQ(countShown(image), i) << "frame " << i;
            continue;
        }
        // Colour comes back premultiplied: look where alpha is high, and check the ramp.
        int number = 0;
        // Column 14 of a block has alpha 15 * 14 + 30 = 240, so premultiplied white reads about
        // 240 and black about 0, well apart around 100. At the block's left edge white would read
        // only about 30 and pass for black.
        for (int bit = 0; bit < 8; ++bit)
            if (image.at(bit * 16 + 14, 16).red > 100) number |= 1 << bit;
        EXPECT_EQ(number, i) << "frame " << i;
        // The ramp is the same in each block and each frame, so the first block is enough.
        for (int x = 0; x < 16; ++x) EXPECT_NEAR(image.at(x, 16).alpha, 15 * x + 30, 4) << "column " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Video, VideoOutput, ::testing::ValuesIn(kOutputs), [](const auto& info) {
    std::string name = info.param.file;
    // Test names may not contain dots. shot_mp4 and shot_MP4 still differ by case, which keeps the
    // names unique.
    for (char& ch : name)
        if (ch == '.') ch = '_';
    return name;
});

TEST(VideoOutput, ProResKeepsAlphaWithinTwoLevels) {
    ScratchFolder folder;
    const std::string path = folder / "alpha.mov";
    // One column per alpha level, 0 to 255, so a single frame covers the whole range.
    std::vector<uint8_t> rgba(size_t(256) * 8 * 4);
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 8; ++y) {
            uint8_t* p = &rgba[(size_t(y) * 256 + x) * 4];
            p[0] = 255;
            p[1] = uint8_t(x);
            p[2] = 40;
            p[3] = uint8_t(x);
        }
    VideoWriter writer(path, 256, 8, Rate{25, 1});
    writer.write(rgba.data());
    writer.finish();
    VideoReader reader(path);
    const vhost::Image& image = *reader.frame(0);
    int worst = 0;
    for (int x = 0; x < 256; ++x) worst = std::max(worst, std::abs(int(image.at(x, 4).alpha) - x));
    EXPECT_LE(worst, 2);
}

TEST(VideoOutput, UnfinishedOrRefusedFilesLeaveNothing) {
    ScratchFolder folder;
    {
        VideoWriter writer(folder / "dropped.mp4", kWidth, kHeight, Rate{25, 1});
        writer.write(countingFrame(0).data());
    }  // destroyed before finish(), as on an interrupt or a failed frame
    EXPECT_TRUE(folderEntries(folder.path).empty());

    // `says` is text the refusal must contain besides the path.
    struct Refused {
        std::string path;
        int width, height;
        const char* says;
    };
    // One odd width and one odd height, since 4:2:0 chroma halves both, then an unsupported
    // extension and a folder that does not exist.
    const Refused refused[] = {
        {folder / "odd.mp4", 127, 32, "even"},
        {folder / "odd.webm", 128, 31, "even"},
        {folder / "still.png", 128, 32, ".mp4, .mov, .webm"},
        {folder / "no-such-folder/shot.mp4", 128, 32, "no-such-folder/shot.mp4"},
    };
    for (const Refused& r : refused) {
        try {
            // The constructor itself must throw; reaching the next line fails the test.
            VideoWriter writer(r.path, r.width, r.height, Rate{25, 1});
            ADD_FAILURE() << r.path << " was accepted";
        } catch (const VideoError& e) {
            EXPECT_NE(std::string(e.what()).find(r.path), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(r.says), std::string::npos) << e.what();
        }
    }
    // Checked before the next writer is made, because an open writer keeps a temporary file in
    // this folder.
    EXPECT_TRUE(folderEntries(folder.path).empty());
    VideoWriter empty(folder / "empty.mp4", kWidth, kHeight, Rate{25, 1});
    // Finishing without a single frame is an error, not an empty video.
    EXPECT_THROW(empty.finish(), VideoError);
}

// A format the container table lacks is refused rather than taken for .mp4.
TEST(VideoOutput, AFormatWithoutAContainerIsRefused) {
    try {
        // The cast makes a value outside the table, which no path lookup is needed to reach.
        vmedia::videoFormatHasAlpha(vmedia::VideoFormat(7));
        ADD_FAILURE() << "format 7 was taken";
    } catch (const VideoError& e) {
        EXPECT_STREQ(e.what(), "video format 7 has no container; the containers are .mp4, .mov, .webm");
    }
}

// Frames finished by parallel workers in any order reach the file in order.
TEST(VideoOutput, ReorderedFramesAreEncodedInOrder) {
    ScratchFolder folder;
    const std::string path = folder / "reordered.mp4";
    // A multiple of four, so the last shuffled window ends exactly at the end of the list.
    constexpr int kFrames = 40;
    std::vector<int> arrival(kFrames);
    for (int i = 0; i < kFrames; ++i) arrival[size_t(i)] = i;
    // A fixed seed gives the same arrival order on each run.
    std::mt19937 random(7);
    // Shuffled within windows of four, as four workers would finish them.
    for (int i = 0; i < kFrames; i += 4) std::shuffle(arrival.begin() + i, arrival.begin() + i + 4, random);
    {
        VideoWriter writer(path, kWidth, kHeight, Rate{25, 1});
        // Shuffling within windows of four means a frame waits for at most three others, which
        // fits the buffer's size of 4. The callback holds the writer by reference, so the writer
        // is declared first and outlives the buffer.
        vmedia::ReorderBuffer<std::vector<uint8_t>> buffer(
            4, [&](long long, std::vector<uint8_t>&& frame) { writer.write(frame.data()); });
        for (int i : arrival) buffer.put(i, countingFrame(i));
        // Nothing may still be waiting when finish() closes the file, or those frames would be
        // missing from it.
        EXPECT_EQ(buffer.held(), 0u);
        writer.finish();
    }
    VideoReader reader(path);
    for (int i = 0; i < kFrames; ++i) EXPECT_EQ(countShown(*reader.frame(i)), i) << "frame " << i;
}

// H.264 keeps no alpha: every colour over every alpha level shows as that
// colour over black, rounded, the same decoded frames as the opaque picture
// flattened here. libx264 reads memory nobody set: malloc fills what it hands
// out, so the two files read it alike.
TEST(VideoOutput, H264ShowsEveryAlphaLevelOverBlackRounded) {
    // The malloc setting is process-wide, so the destructor switches it off again however the test
    // ends, and later tests run without it.
    struct Perturbed {
        Perturbed() { mallopt(M_PERTURB, 0x5a); }
        ~Perturbed() { mallopt(M_PERTURB, 0); }
    } perturbed;
    constexpr int kSide = 256;  // alpha across, colour down
    std::vector<uint8_t> straight(size_t(kSide) * kSide * 4), flat(straight.size());
    for (int c = 0; c < kSide; ++c)
        for (int a = 0; a < kSide; ++a) {
            const size_t i = (size_t(c) * kSide + size_t(a)) * 4;
            // Each channel takes all 256 values as c runs down the picture, since 7 shares no
            // factor with 256. Row 200 is (200, 55, 120).
            const int colour[3] = {c, 255 - c, (c * 7) % 256};
            for (int k = 0; k < 3; ++k) {
                straight[i + k] = uint8_t(colour[k]);
                // Colour 55 at alpha 128 gives 55 * 128 / 255 = 27.6, stored as 28; truncating
                // would give 27.
                flat[i + k] = uint8_t(std::lround(colour[k] * a / 255.0));
            }
            straight[i + 3] = uint8_t(a);
            flat[i + 3] = 255;
        }
    ScratchFolder dir;
    for (const auto& [name, rgba] : {std::pair{"straight.mp4", &straight}, std::pair{"flat.mp4", &flat}}) {
        VideoWriter writer(dir / name, kSide, kSide, Rate{24, 1});
        // The copy keeps the source intact for the second write below, which must start from the
        // unflattened pixels.
        std::vector<uint8_t> frame = *rgba;  // convert() flattens in place
        std::unique_ptr<VideoWriter::Picture> picture;
        // Each file gets two frames, one through convert() and write(Picture) and one through
        // write() on raw bytes, so both routes have to flatten alike.
        writer.convert(frame.data(), picture);
        writer.write(*picture);
        writer.write(rgba->data());
        writer.finish();
    }
    // The checksums must match exactly, so a single level of rounding difference that survives
    // encoding fails the test.
    EXPECT_EQ(decodedFrames(dir / "straight.mp4"), decodedFrames(dir / "flat.mp4"));
}

}  // namespace
