// PNG files read back by another decoder (ffmpeg's) exactly as written, at every
// compression level; any PNG read, 16-bit ones rounded to 8 bits.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "media/png/png_file.h"
#include "video_fixtures.h"

namespace {

// Binary, so that no byte is changed. A file that cannot be opened gives an empty string, which
// the size checks and the decoder then meet.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is closed on return, so the whole file is on disk before ffmpeg is started on it.
void writeAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The same seed gives the same picture, so a failure can be repeated. Alpha climbs in steps of 40
// over seven pixels, 0 to 240, then starts again: pixel 8 has 8 % 7 * 40 = 40. Colour bytes go in
// blocks of 64: 0 to 63 are zero, 64 to 191 noise, 192 to 255 zero again.
std::vector<uint8_t> picture(int width, int height, unsigned seed) {
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    std::mt19937 random(seed);
    for (size_t i = 0; i < rgba.size(); ++i)
        // Flat runs, steps and noise: every filter difference is exercised.
        rgba[i] = uint8_t(i % 4 == 3 ? (i / 4) % 7 * 40 : (i / 64) % 3 == 0 ? 0 : random());
    return rgba;
}

struct PngCase {
    int width, height, level;
};

// Levels 0 and 9 are the ends of the range; the last test below has 10 and -1 refused.
const PngCase kCases[] = {{1, 1, 1}, {3, 2, 0}, {257, 5, 1}, {64, 64, 6}, {64, 64, 9}, {1920, 1080, 1}};

class PngRoundTrip : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngRoundTrip, AnotherDecoderReadsTheSamePixels) {
    const PngCase& c = GetParam();
    ScratchFolder folder;
    // The level is part of the seed, so the two 64 by 64 cases get different pictures: 1990 and
    // 1993.
    const std::vector<uint8_t> rgba = picture(c.width, c.height, unsigned(c.width * 31 + c.level));
    const std::vector<uint8_t> png = vmedia::encodePng(rgba.data(), c.width, c.height, c.level);
    writeAll(folder / "frame.png", png);
    ASSERT_TRUE(runCommand("ffmpeg -v error -y -i '" + folder / "frame.png" +
                           "' -f rawvideo -pix_fmt rgba '" + folder / "frame.rgba" + "'"));
    const std::string decoded = readAll(folder / "frame.rgba");
    // ASSERT, because std::equal below reads rgba.size() bytes from `decoded` and would run past a
    // shorter one. Raw rgba has no header, so the sizes must match exactly.
    ASSERT_EQ(decoded.size(), rgba.size());
    EXPECT_TRUE(std::equal(rgba.begin(), rgba.end(), reinterpret_cast<const uint8_t*>(decoded.data())));

    // Read by the project's own decoder as well: a mistake shared by encoder and decoder would
    // pass here but not with ffmpeg above.
    const vmedia::DecodedPng back = vmedia::decodePng(png.data(), png.size(), "frame.png");
    EXPECT_EQ(back.width, c.width);
    EXPECT_EQ(back.height, c.height);
    EXPECT_FALSE(back.sixteenBit);
    EXPECT_EQ(back.rgba, rgba);
}

INSTANTIATE_TEST_SUITE_P(Png, PngRoundTrip, ::testing::ValuesIn(kCases));

struct ReadCase {
    const char* pixelFormat;  // ffmpeg's, for the PNG it writes
    bool sixteenBit;
    uint8_t red, green, blue, alpha;  // the 8-bit pixel read
};

// 0xC83C28 at 60 % alpha in each format the PNG writer of ffmpeg makes (grey
// as ffmpeg makes it: 100).
const ReadCase kReads[] = {
    {"rgba", false, 0xC8, 0x3C, 0x28, 0x99},
    {"rgb24", false, 0xC8, 0x3C, 0x28, 0xFF},
    {"rgba64be", true, 0xC8, 0x3C, 0x28, 0x99},
    {"rgb48be", true, 0xC8, 0x3C, 0x28, 0xFF},
    {"gray16be", true, 100, 100, 100, 0xFF},
    {"ya8", false, 100, 100, 100, 0x99},
};

class PngRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PngRead, ReadsEveryLayoutAsEightBitRgba) {
    const ReadCase& c = GetParam();
    ScratchFolder folder;
    const std::string path = folder / "in.png";
    // format=rgba keeps the alpha of the colour until the last conversion, where formats without
    // alpha drop it. 60 % of 255 is 153, the 0x99 in the table.
    ASSERT_TRUE(runCommand(std::string("ffmpeg -v error -y -f lavfi -i color=c=0xC83C28@0.6:s=5x3,format=rgba") +
                           " -frames:v 1 -pix_fmt " + c.pixelFormat + " '" + path + "'"));
    const std::string bytes = readAll(path);
    const auto decoded = vmedia::decodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), path);
    EXPECT_EQ(decoded.sixteenBit, c.sixteenBit);
    ASSERT_EQ(decoded.rgba.size(), size_t(5 * 3 * 4));
    // One pixel is enough since the picture is a single colour. The tolerance of 1 leaves room for
    // rounding in ffmpeg's conversions.
    EXPECT_NEAR(decoded.rgba[0], c.red, 1);
    EXPECT_NEAR(decoded.rgba[1], c.green, 1);
    EXPECT_NEAR(decoded.rgba[2], c.blue, 1);
    EXPECT_NEAR(decoded.rgba[3], c.alpha, 1);
}

// The pixel format names each test; such names must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Png, PngRead, ::testing::ValuesIn(kReads),
                         [](const auto& info) { return std::string(info.param.pixelFormat); });

TEST(PngFile, DamagedFilesAndBadLevelsAreRefusedByName) {
    const std::vector<uint8_t> rgba = picture(16, 16, 3);
    std::vector<uint8_t> png = vmedia::encodePng(rgba.data(), 16, 16);
    // The beginning stays whole and the pixel data breaks off.
    png.resize(png.size() / 2);
    try {
        vmedia::decodePng(png.data(), png.size(), "half.png");
        // Reached only if nothing was thrown. An exception of another type is not caught here and
        // fails the test too.
        ADD_FAILURE() << "a half PNG decoded";
    } catch (const vmedia::PngError& e) {
        EXPECT_NE(std::string(e.what()).find("half.png"), std::string::npos) << e.what();
    }
    EXPECT_THROW(vmedia::encodePng(rgba.data(), 16, 16, 10), vmedia::PngError);
    EXPECT_THROW(vmedia::encodePng(rgba.data(), 16, 16, -1), vmedia::PngError);
    EXPECT_THROW(vmedia::encodePng(rgba.data(), 0, 16), vmedia::PngError);
}

}  // namespace
