// Most footage and every frame this project writes is 8-bit RGB or RGBA: those
// are inflated by the fast deflate beside the writer, which checks the stream's
// Adler-32 as it goes, with the chunks' CRCs checked on the way, so such a file
// is read once instead of by a decoder and a separate check.
#include <cstdint>
#include <cstring>
#include <memory>

#include "media/png/deflate_backend.h"
#include "media/png/png_file.h"

namespace vmedia {
namespace {

constexpr uint32_t kLargestSide = 1u << 24;  // as the general decoder allows

uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool isCritical(const uint8_t* type) { return (type[0] & 0x20) == 0; }

struct PlainHeader {
    uint32_t width = 0, height = 0;
    int channels = 0;  // 3 or 4
};

bool readHeader(const uint8_t* data, uint32_t length, PlainHeader& h) {
    if (length != 13) return false;
    h.width = bigEndian32(data);
    h.height = bigEndian32(data + 4);
    const uint8_t depth = data[8], colour = data[9];
    if (h.width == 0 || h.height == 0 || h.width > kLargestSide || h.height > kLargestSide) return false;
    if (depth != 8 || (colour != 2 && colour != 6) || data[10] != 0 || data[11] != 0 || data[12] != 0) return false;
    h.channels = colour == 6 ? 4 : 3;
    return true;
}

uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc) return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

// Undoes one row's filter in place; `above` is the row before, unfiltered (zeros for the first).
bool unfilterRow(uint8_t filter, uint8_t* row, const uint8_t* above, size_t bytes, size_t bpp) {
    switch (filter) {
        case 0: return true;
        case 1:
            for (size_t i = bpp; i < bytes; ++i) row[i] = uint8_t(row[i] + row[i - bpp]);
            return true;
        case 2:
            for (size_t i = 0; i < bytes; ++i) row[i] = uint8_t(row[i] + above[i]);
            return true;
        case 3:
            for (size_t i = 0; i < bpp; ++i) row[i] = uint8_t(row[i] + (above[i] >> 1));
            for (size_t i = bpp; i < bytes; ++i) row[i] = uint8_t(row[i] + ((row[i - bpp] + above[i]) >> 1));
            return true;
        case 4:
            for (size_t i = 0; i < bpp; ++i) row[i] = uint8_t(row[i] + above[i]);
            for (size_t i = bpp; i < bytes; ++i) row[i] = uint8_t(row[i] + paeth(row[i - bpp], above[i], above[i - bpp]));
            return true;
        default: return false;
    }
}

// Undoes every row's filter in place, top row first (each row's filter reads the row above).
bool unfilterRows(uint8_t* rows, int width, int height, int channels) {
    const size_t bpp = size_t(channels), stride = size_t(width) * bpp;
    const std::vector<uint8_t> zeros(stride, 0);
    const uint8_t* above = zeros.data();
    for (int y = 0; y < height; ++y) {
        uint8_t* line = rows + size_t(y) * (stride + 1);
        if (!unfilterRow(line[0], line + 1, above, stride, bpp)) return false;
        above = line + 1;
    }
    return true;
}

}  // namespace

// Appended row by row into reserved room: sizing the picture first would clear
// every byte only to overwrite it.
std::optional<DecodedPng> decodePlainPng(const uint8_t* bytes, size_t size) {
    std::optional<PlainPngRows> rows = plainPngRows(bytes, size);
    if (!rows) return std::nullopt;
    DecodedPng out;
    out.width = rows->width;
    out.height = rows->height;
    out.rgba.reserve(size_t(rows->width) * size_t(rows->height) * 4);
    const size_t stride = size_t(rows->width) * size_t(rows->channels);
    std::vector<uint8_t> widened(rows->channels == 4 ? 0 : size_t(rows->width) * 4, 255);
    for (int y = 0; y < rows->height; ++y) {
        const uint8_t* line = rows->row(y);
        if (rows->channels == 4) {
            out.rgba.insert(out.rgba.end(), line, line + stride);
            continue;
        }
        for (int x = 0; x < rows->width; ++x) std::memcpy(&widened[size_t(x) * 4], line + size_t(x) * 3, 3);
        out.rgba.insert(out.rgba.end(), widened.begin(), widened.end());
    }
    return out;
}

std::optional<PlainPng> plainPng(const uint8_t* bytes, size_t size) {
    if (!looksLikePng(bytes, size)) return std::nullopt;
    PlainHeader header;
    PlainPng png;
    bool first = true;
    for (size_t at = 8; size - at >= 12;) {
        const uint32_t length = bigEndian32(bytes + at);
        const uint8_t* type = bytes + at + 4;
        if (length > size - at - 12) return std::nullopt;
        if (pngCrc32(type, 4 + size_t(length)) != bigEndian32(type + 4 + length)) return std::nullopt;
        const uint8_t* data = type + 4;
        if (first != (std::memcmp(type, "IHDR", 4) == 0)) return std::nullopt;
        if (first && !readHeader(data, length, header)) return std::nullopt;
        first = false;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            png.imageData.insert(png.imageData.end(), data, data + length);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            if (png.imageData.empty()) return std::nullopt;
            const uint64_t stride = uint64_t(header.width) * uint64_t(header.channels);
            const uint64_t rawSize = (stride + 1) * uint64_t(header.height);
            // Deflate packs at most 1032 to 1; a larger claim is left to the general decoder's refusal.
            if (rawSize > uint64_t(png.imageData.size()) * 1032 || rawSize * 2 > SIZE_MAX) return std::nullopt;
            png.width = int(header.width);
            png.height = int(header.height);
            png.channels = header.channels;
            return png;
        } else if (std::memcmp(type, "IHDR", 4) != 0 && (isCritical(type) || std::memcmp(type, "tRNS", 4) == 0)) {
            return std::nullopt;  // PLTE, a second IHDR, a transparency key, a chunk this reader does not know
        }
        at += 12 + size_t(length);
    }
    return std::nullopt;
}

bool inflatePlainRows(const PlainPng& png, uint8_t* rows) {
    return zlibDecompressExact(png.imageData.data(), png.imageData.size(), rows, png.rowsBytes()) &&
           unfilterRows(rows, png.width, png.height, png.channels);
}

std::optional<PlainPngRows> plainPngRows(const uint8_t* bytes, size_t size) {
    const std::optional<PlainPng> png = plainPng(bytes, size);
    if (!png) return std::nullopt;
    PlainPngRows rows;
    rows.width = png->width;
    rows.height = png->height;
    rows.channels = png->channels;
    rows.bytes.reset(new uint8_t[png->rowsBytes()]);  // every byte inflated into
    if (!inflatePlainRows(*png, rows.bytes.get())) return std::nullopt;
    return rows;
}

}  // namespace vmedia
