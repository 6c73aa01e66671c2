// The one-pass reader of 8-bit RGB and RGBA PNGs gives the very pixels the
// general decoder gives, for every row filter, and leaves every other file to it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "media/image_io.h"
#include "media/png/png_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

// The CRC is taken over type and data together, hence the joint body; the length before them
// counts the data alone.
void putChunk(Bytes& out, const char* type, const Bytes& data) {
    put32(out, uint32_t(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

// PNG's Paeth predictor: a is left, b above, c above left, and the one nearest to a + b - c wins.
// Ties go to a, then b: for 6, 12, 10 the estimate is 8, a and c are both 2 away, and a is taken.
// Another tie order would give files that decode to other pixels.
uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// samples has to agree with colour: 4 for type 6 (RGBA), 3 for type 2 (RGB), 2 for type 4 (grey
// and alpha), 1 for types 0 (grey) and 3 (palette).
struct Picture {
    int width, height;
    int colour;   // PNG colour type
    int depth;    // bits a sample
    int samples;  // a pixel
};

// Pixels that change in every direction, each row filtered by `filterOf(row)`.
Bytes makePng(const Picture& p, int (*filterOf)(int row), size_t idatPiece,
              const std::vector<std::pair<std::string, Bytes>>& extra = {}, int interlace = 0) {
    const size_t stride = size_t(p.width) * size_t(p.samples) * size_t(p.depth) / 8;
    // The filters look back one whole pixel, not one byte: 3 bytes for 8-bit RGB, 8 for 16-bit
    // RGBA.
    const size_t bpp = std::max<size_t>(1, size_t(p.samples) * size_t(p.depth) / 8);
    Bytes raw, previous(stride, 0);
    // Fixed, so each run builds the same file, and not zero, which the shifts and xors below would
    // never leave.
    uint32_t seed = 7;
    for (int y = 0; y < p.height; ++y) {
        Bytes row(stride);
        for (size_t i = 0; i < stride; ++i) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            // Noise on every other run of 16 bytes, a gentle ramp between: ties in the Paeth
            // predictor and wrap-arounds in every filter both occur.
            row[i] = (i / 16) % 2 ? uint8_t(seed) : uint8_t(i * 3 + size_t(y) * 5);
        }
        const int f = filterOf(y);
        raw.push_back(uint8_t(f));
        for (size_t i = 0; i < stride; ++i) {
            // Predictions come from the unfiltered bytes of this row and the one above, with 0 for
            // neighbours outside the picture. The difference is kept modulo 256: value 3 under
            // prediction 250 is stored as 9, and a decoder's 250 + 9 wraps back to 3.
            const int a = i >= bpp ? row[i - bpp] : 0, b = previous[i], c = i >= bpp ? previous[i - bpp] : 0;
            const int predicted = f == 1 ? a : f == 2 ? b : f == 3 ? (a + b) / 2 : f == 4 ? paeth(a, b, c) : 0;
            raw.push_back(uint8_t(row[i] - predicted));
        }
        previous = row;
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    Bytes packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 6);
    packed.resize(packedSize);

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    put32(header, uint32_t(p.width));
    put32(header, uint32_t(p.height));
    // interlace sets only this header byte. The rows are still written in plain order, so a file
    // with 1 here serves to test refusal, not decoding.
    header.insert(header.end(), {uint8_t(p.depth), uint8_t(p.colour), 0, 0, uint8_t(interlace)});
    putChunk(png, "IHDR", header);
    for (const auto& [type, data] : extra) putChunk(png, type.c_str(), data);
    // One zlib stream may be spread over many IDAT chunks; a piece of 7 bytes splits it at points
    // that have nothing to do with rows.
    for (size_t at = 0; at < packed.size(); at += idatPiece)
        putChunk(png, "IDAT", Bytes(packed.begin() + long(at), packed.begin() + long(std::min(packed.size(), at + idatPiece))));
    putChunk(png, "IEND", {});
    return png;
}

int allFilters(int row) { return row % 5; }
int paethOnly(int) { return 4; }
int subThenAverage(int row) { return row < 2 ? 1 : 3; }

TEST(PlainPng, GivesTheGeneralDecodersPixelsForEveryFilter) {
    struct Case {
        const char* what;
        Picture picture;
        int (*filters)(int);
        size_t idatPiece;
    } cases[] = {
        {"RGBA, every filter in turn", {37, 23, 6, 8, 4}, allFilters, 1 << 20},
        {"RGB, every filter in turn", {37, 23, 2, 8, 3}, allFilters, 1 << 20},
        {"RGB, Paeth on every row, image data in 7-byte chunks", {61, 40, 2, 8, 3}, paethOnly, 7},
        {"RGBA one pixel wide", {1, 12, 6, 8, 4}, allFilters, 64},
        {"RGB one row, sub then average", {64, 1, 2, 8, 3}, subThenAverage, 1 << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes png = makePng(c.picture, c.filters, c.idatPiece);
        const std::optional<vmedia::DecodedPng> plain = vmedia::decodePlainPng(png.data(), png.size());
        // The general decoder reads these files too, so this is what shows that the one-pass
        // reader took them; it also guards the dereferences below.
        ASSERT_TRUE(plain.has_value());
        const vmedia::DecodedPng general = vmedia::decodePng(png.data(), png.size(), "test.png");
        EXPECT_EQ(plain->width, general.width);
        EXPECT_EQ(plain->height, general.height);
        EXPECT_EQ(plain->rgba, general.rgba);
    }
}

TEST(PlainPng, LeavesOtherFilesToTheGeneralDecoder) {
    const Bytes palette = {0, 0, 0, 255, 255, 255};
    struct Case {
        const char* what;
        Bytes png;
    } cases[] = {
        {"palette", makePng({8, 4, 3, 8, 1}, allFilters, 1 << 20, {{"PLTE", palette}})},
        {"grey", makePng({8, 4, 0, 8, 1}, allFilters, 1 << 20)},
        {"grey and alpha", makePng({8, 4, 4, 8, 2}, allFilters, 1 << 20)},
        {"16-bit RGBA", makePng({8, 4, 6, 16, 4}, allFilters, 1 << 20)},
        {"RGB with a transparent colour", makePng({8, 4, 2, 8, 3}, allFilters, 1 << 20, {{"tRNS", {0, 7, 0, 20, 0, 33}}})},
        {"RGB with a suggested palette", makePng({8, 4, 2, 8, 3}, allFilters, 1 << 20, {{"PLTE", palette}})},
        {"interlaced", makePng({8, 4, 6, 8, 4}, allFilters, 1 << 20, {}, 1)},
        {"a critical chunk no reader knows", makePng({8, 4, 6, 8, 4}, allFilters, 1 << 20, {{"QUUX", {1, 2}}})},
    };
    // The chunks carry correct CRCs, so it is the kind of picture that is declined, by an empty
    // result and not an exception.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(vmedia::decodePlainPng(c.png.data(), c.png.size()).has_value());
    }
}

TEST(PlainPng, DamageIsLeftToTheChecksThatNameIt) {
    const Bytes good = makePng({16, 8, 6, 8, 4}, allFilters, 1 << 20);
    ASSERT_TRUE(vmedia::decodePlainPng(good.data(), good.size()).has_value());
    Bytes flipped = good;
    // Counted from the end: 12 bytes of IEND, 4 of the IDAT's CRC, then the 4 of the Adler-32,
    // whose first byte this is.
    flipped[flipped.size() - 20] ^= 0x04;  // inside the image data: its CRC fails
    Bytes cut(good.begin(), good.end() - 12);  // no IEND
    for (const Bytes& damaged : {flipped, cut}) {
        // A damaged file gets the same empty result as an unsupported one; it is loadImage that
        // must turn it into an error.
        EXPECT_FALSE(vmedia::decodePlainPng(damaged.data(), damaged.size()).has_value());
        const std::string path = ::testing::TempDir() + "plain_png_damaged.png";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(damaged.data()), long(damaged.size()));
        EXPECT_THROW(vmedia::loadImage(path), std::exception);
        std::remove(path.c_str());
    }
}

std::string written(const Bytes& png, const std::string& name) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), long(png.size()));
    return path;
}

// round(c * a / 255), from the general decoder's straight pixels.
std::vector<PF_Pixel> premultipliedByHand(const vmedia::DecodedPng& straight) {
    std::vector<PF_Pixel> out;
    for (size_t i = 0; i + 3 < straight.rgba.size(); i += 4) {
        const unsigned a = straight.rgba[i + 3];
        // Adding 127 before dividing rounds to nearest, and with an odd divisor there are no exact
        // halves: 1 at alpha 127 gives 254 / 255 = 0, at alpha 128 it gives 255 / 255 = 1.
        auto times = [a](unsigned c) { return uint8_t((c * a + 127) / 255); };
        out.push_back(PF_Pixel{uint8_t(a), times(straight.rgba[i]), times(straight.rgba[i + 1]), times(straight.rgba[i + 2])});
    }
    return out;
}

TEST(PlainPng, ALayerReadStraightIntoTheHostsPictureIsTheDecodePremultiplied) {
    Bytes palette;  // an entry for every index the pixels use
    for (int i = 0; i < 256 * 3; ++i) palette.push_back(uint8_t(i * 7));
    struct Case {
        const char* what;
        Bytes png;
    } cases[] = {
        {"RGBA, every filter, large enough for bands", makePng({1200, 500, 6, 8, 4}, allFilters, 1 << 20)},
        {"RGB, Paeth", makePng({61, 40, 2, 8, 3}, paethOnly, 7)},
        {"RGB, every filter, 1080p wide", makePng({1920, 30, 2, 8, 3}, allFilters, 1 << 16)},
        {"RGBA one pixel wide", makePng({1, 12, 6, 8, 4}, allFilters, 64)},
        {"RGB one pixel wide", makePng({1, 9, 2, 8, 3}, allFilters, 64)},
        {"RGBA one row", makePng({50, 1, 6, 8, 4}, allFilters, 1 << 20)},
        {"palette (the general decoder)", makePng({8, 4, 3, 8, 1}, allFilters, 1 << 20, {{"PLTE", palette}})},
        {"grey and alpha (the general decoder)", makePng({8, 4, 4, 8, 2}, allFilters, 1 << 20)},
        {"16-bit RGBA (the general decoder)", makePng({9, 5, 6, 16, 4}, allFilters, 1 << 20)},
    };
    // Whichever reader a file ends up with, the layer must equal decodePng's pixels premultiplied
    // by hand, so the palette, grey and 16-bit cases check the fallback as well.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = written(c.png, "plain_png_layer.png");
        const vhost::Image layer = vmedia::loadPremultiplied(path);
        const vmedia::DecodedPng straight = vmedia::decodePng(c.png.data(), c.png.size(), path);
        EXPECT_EQ(layer.width, straight.width);
        EXPECT_EQ(layer.height, straight.height);
        const std::vector<PF_Pixel> expected = premultipliedByHand(straight);
        // memcmp reads this many pixels from both, so unequal sizes must stop the test first.
        ASSERT_EQ(layer.pixels.size(), expected.size());
        EXPECT_EQ(std::memcmp(layer.pixels.data(), expected.data(), expected.size() * sizeof(PF_Pixel)), 0);
        std::remove(path.c_str());
    }
}

// A file whose chunks are sound but whose image data is not: the layer read
// fails by its damage, as the general decoder's checks name it.
TEST(PlainPng, ALayerWhoseImageDataIsDamagedIsRefused) {
    const Bytes good = makePng({40, 20, 6, 8, 4}, allFilters, 1 << 20);
    // IHDR takes 4 + 4 + 13 + 4 = 25 bytes; with no extra chunks the IDAT's length field follows
    // at 33.
    const size_t idat = 8 + 25;  // signature, IHDR
    const uint32_t length = uint32_t(good[idat]) << 24 | uint32_t(good[idat + 1]) << 16 | uint32_t(good[idat + 2]) << 8 | good[idat + 3];
    // Flips bits in the IDAT data of a copy and stores a CRC that matches again, so the chunk
    // checks pass and the fault is left for inflating to find.
    auto withData = [&](size_t at, uint8_t flip) {
        Bytes damaged = good;
        damaged[idat + 8 + at] ^= flip;
        const uint32_t crc = uint32_t(crc32(0, damaged.data() + idat + 4, uInt(4 + length)));
        for (int i = 0; i < 4; ++i) damaged[idat + 8 + length + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
        return damaged;
    };
    // The last byte belongs to the Adler-32, so there the pixels inflate correctly and only the
    // checksum tells; the middle byte lies in the deflate data itself.
    for (const Bytes& damaged : {withData(length - 1, 0x01), withData(length / 2, 0x10)}) {
        const std::string path = written(damaged, "plain_png_damaged_data.png");
        EXPECT_THROW(vmedia::loadPremultiplied(path), std::exception);
        std::remove(path.c_str());
    }
}

// What a pass over a picture's rows gives, for one thread count.
struct Passes {
    std::vector<PF_Pixel> layer;
    Bytes straight, flat, png;
};

// Runs the passes with LP_NUM_THREADS set to the given count, then puts the environment back for
// the tests that follow.
Passes passesOn(const char* threads, const std::string& path) {
    const char* before = std::getenv("LP_NUM_THREADS");
    // Copied because setenv may invalidate what getenv returned. Afterwards before serves only as
    // a null test, which tells an unset variable from an empty one.
    const std::string kept = before ? before : "";
    ::setenv("LP_NUM_THREADS", threads, 1);
    Passes out;
    const vhost::Image layer = vmedia::loadPremultiplied(path);
    out.layer.assign(layer.pixels.begin(), layer.pixels.end());
    out.straight = vmedia::unpremultiply(layer).rgba;
    out.flat = vmedia::flattenOver(layer, {10, 200, 30}).rgba;
    out.png = vmedia::encodePng(vmedia::unpremultiply(layer));
    if (before) ::setenv("LP_NUM_THREADS", kept.c_str(), 1);
    else ::unsetenv("LP_NUM_THREADS");
    return out;
}

TEST(PlainPng, PassesOverRowsGiveTheSameBytesOnOneThreadAndOnMany) {
    // Each row filters to 1 + 6000 bytes, 4,200,700 in all: enough for several bands to deflate
    // side by side.
    const std::string path = written(makePng({1500, 700, 6, 8, 4}, allFilters, 1 << 20), "plain_png_bands.png");
    // One thread is the reference, so a seam between bands shows as a difference. The 700 rows do
    // not divide evenly by 3 or by 8.
    const Passes one = passesOn("1", path);
    for (const char* threads : {"2", "3", "8"}) {
        SCOPED_TRACE(threads);
        const Passes many = passesOn(threads, path);
        EXPECT_EQ(std::memcmp(many.layer.data(), one.layer.data(), one.layer.size() * sizeof(PF_Pixel)), 0);
        EXPECT_EQ(many.straight, one.straight);
        EXPECT_EQ(many.flat, one.flat);
        EXPECT_EQ(many.png, one.png);
    }
    // Deflated in bands, read back by both inflates: the one-pass reader's and stb_image's own.
    const vmedia::RgbaImage back = vmedia::loadImage(written(one.png, "plain_png_bands_out.png"));
    // Compared with the unpremultiplied layer, not the source file: premultiplying has already
    // rounded the source's colours, and those rounded pixels are what was encoded.
    EXPECT_EQ(back.rgba, one.straight);
    EXPECT_EQ(vmedia::decodePng(one.png.data(), one.png.size(), "bands.png").rgba, one.straight);
    std::remove(path.c_str());
}

}  // namespace
