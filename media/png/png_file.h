// PNG files between memory and disk, fast enough to sit beside every rendered
// frame: one cheap filter for every row and a fast deflate.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vmedia {

struct PngError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// 0 stores the pixels uncompressed, 9 packs them tightest; 1 is several times
// faster than 6 and only slightly larger on rendered frames.
constexpr int kDefaultPngCompression = 1;
constexpr int kMaxPngCompression = 9;

// An 8-bit RGBA PNG (straight alpha, top row first) of `width` x `height` pixels.
std::vector<uint8_t> encodePng(const uint8_t* rgba, int width, int height, int compression = kDefaultPngCompression);
// Writes row `y` of a picture, width * 4 bytes of 8-bit straight RGBA, into `rgba`.
using RgbaRows = std::function<void(int y, uint8_t* rgba)>;
// The same file of the picture `rows` makes, which is never held whole: a large
// picture's rows are made inside the threads that deflate them.
std::vector<uint8_t> encodePng(const RgbaRows& rows, int width, int height, int compression = kDefaultPngCompression);

struct DecodedPng {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // 8-bit straight RGBA, top row first
    bool sixteenBit = false;    // the file held 16 bits a sample, rounded to 8 here
};

// True when the bytes start with the PNG signature.
bool looksLikePng(const uint8_t* bytes, size_t size);

// Any PNG (grey, palette, RGB, with or without alpha or transparency, 1 to 16
// bits); PngError naming `name` and the decoder's reason.
DecodedPng decodePng(const uint8_t* bytes, size_t size, const std::string& name);

// The usual PNG (8-bit RGB or RGBA, not interlaced, no transparency key or
// palette, no chunk a reader must know beyond IHDR, IDAT and IEND) decoded with
// every checksum checked in one pass, the same pixels `decodePng` gives; nothing
// for any other file and for any damage, which the general decoder and the
// checks then read and name.
std::optional<DecodedPng> decodePlainPng(const uint8_t* bytes, size_t size);

// The usual PNG's chunks checked (structure and CRCs), before anything is inflated.
struct PlainPng {
    int width = 0;
    int height = 0;
    int channels = 0;  // 3 (RGB) or 4 (RGBA), 8 bits each
    std::vector<uint8_t> imageData;  // the IDAT chunks' bytes, one zlib stream
    // Rows as the file holds them: a filter byte, then the row's samples.
    size_t rowBytes() const { return size_t(width) * size_t(channels) + 1; }
    size_t rowsBytes() const { return rowBytes() * size_t(height); }
};
std::optional<PlainPng> plainPng(const uint8_t* bytes, size_t size);
// The rows inflated into `rows` (rowsBytes() of room) and unfiltered there in
// place; false for any damage, the Adler-32 too.
bool inflatePlainRows(const PlainPng& png, uint8_t* rows);

// The usual PNG's rows as the file holds them, unfiltered and checked as by
// decodePlainPng, for a reader that converts them on its way to its own pixels.
struct PlainPngRows {
    int width = 0;
    int height = 0;
    int channels = 0;  // 3 (RGB) or 4 (RGBA), 8 bits each
    const uint8_t* row(int y) const { return bytes.get() + size_t(y) * (size_t(width) * size_t(channels) + 1) + 1; }
    std::unique_ptr<uint8_t[]> bytes;
};
std::optional<PlainPngRows> plainPngRows(const uint8_t* bytes, size_t size);

}  // namespace vmedia
