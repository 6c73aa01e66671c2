#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "host/row_bands.h"
#include "media/png/deflate_backend.h"
#include "media/png/png_file.h"

namespace vmedia {
namespace {

void putBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    out.insert(out.end(), bytes, bytes + 4);
}

void putChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size) {
    putBigEndian(out, uint32_t(size));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    putBigEndian(out, pngCrc32(out.data() + typeAt, size + 4));
}

// The "up" filter for every row: one subtraction a byte, and on rendered frames
// (large flat areas, runs of similar rows) it packs about as well as choosing a
// filter per row, at a fraction of the cost.
// Left unset before the loop: it writes every byte.
// In bands on threads, which also take the fresh pages' first touches.
std::unique_ptr<uint8_t[]> filterRowsUp(const uint8_t* rgba, int width, int height) {
    const size_t stride = size_t(width) * 4;
    std::unique_ptr<uint8_t[]> filtered(new uint8_t[(stride + 1) * size_t(height)]);
    vhost::forRowBands(height, stride, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const uint8_t* row = rgba + stride * size_t(y);
            uint8_t* out = filtered.get() + (stride + 1) * size_t(y);
            if (y == 0) {
                *out++ = 0;  // nothing above the first row: no filter
                std::memcpy(out, row, stride);
                continue;
            }
            *out++ = 2;
            const uint8_t* above = row - stride;
            for (size_t i = 0; i < stride; ++i) out[i] = uint8_t(row[i] - above[i]);
        }
    });
    return filtered;
}

// Bytes [offset, offset + length) of the rows filterRowsUp makes, made from the
// pixels directly, so a band's deflate need not wait for the whole filtered
// picture. `rgba` holds the rows from `firstRow` on, the one above the bytes' first too.
void upFilteredBytes(const uint8_t* rgba, size_t firstRow, size_t stride, size_t offset, size_t length, uint8_t* out) {
    const size_t rowBytes = stride + 1;
    while (length > 0) {
        const size_t y = offset / rowBytes, at = offset % rowBytes;
        const size_t n = std::min(length, rowBytes - at);
        const uint8_t* row = rgba + stride * (y - firstRow);
        size_t i = 0;
        if (at == 0) out[i++] = y == 0 ? 0 : 2;
        const size_t from = at + i - 1, count = n - i;  // the first sample made, and how many
        if (y == 0) {
            std::memcpy(out + i, row + from, count);
        } else {
            const uint8_t* above = row - stride;
            for (size_t k = 0; k < count; ++k) out[i + k] = uint8_t(row[from + k] - above[from + k]);
        }
        out += n;
        offset += n;
        length -= n;
    }
}

// Readers accept any IDAT size; moderate chunks keep every length far from the
// format's 2^31 limit.
constexpr size_t kIdatChunk = size_t(1) << 23;
// Frames from 2 MB up (about 720 x 480 and larger) are deflated in bands of 1 MB
// on threads; each band costs its first 32 KB's matches, a few percent of the file.
constexpr size_t kDeflateBand = size_t(1) << 20;

void checkEncodable(int width, int height, int compression) {
    if (width <= 0 || height <= 0)
        throw PngError("cannot encode a " + std::to_string(width) + " x " + std::to_string(height) + " PNG");
    if (compression < 0 || compression > kMaxPngCompression)
        throw PngError("PNG compression " + std::to_string(compression) + " is outside 0 to " +
                       std::to_string(kMaxPngCompression));
}

size_t filteredSizeOf(int width, int height) { return (size_t(width) * 4 + 1) * size_t(height); }
bool deflatedInBands(int width, int height) { return filteredSizeOf(width, height) >= 2 * kDeflateBand; }

// The file around the zlib stream of the filtered rows.
std::vector<uint8_t> pngFile(const std::vector<uint8_t>& packed, int width, int height) {
    std::vector<uint8_t> out;
    out.reserve(packed.size() + 64 + packed.size() / kIdatChunk * 12);
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    out.insert(out.end(), signature, signature + 8);

    std::vector<uint8_t> header;
    putBigEndian(header, uint32_t(width));
    putBigEndian(header, uint32_t(height));
    const uint8_t rest[5] = {8, 6, 0, 0, 0};  // 8 bits, RGBA, deflate, adaptive filters, not interlaced
    header.insert(header.end(), rest, rest + 5);
    putChunk(out, "IHDR", header.data(), header.size());
    for (size_t at = 0; at < packed.size(); at += kIdatChunk)
        putChunk(out, "IDAT", packed.data() + at, std::min(kIdatChunk, packed.size() - at));
    putChunk(out, "IEND", nullptr, 0);
    return out;
}

}  // namespace

std::vector<uint8_t> encodePng(const uint8_t* rgba, int width, int height, int compression) {
    checkEncodable(width, height, compression);
    const size_t stride = size_t(width) * 4, filteredSize = filteredSizeOf(width, height);
    if (!deflatedInBands(width, height))
        return pngFile(zlibCompress(filterRowsUp(rgba, width, height).get(), filteredSize, compression), width, height);
    const ByteSource filteredRows = [rgba, stride](size_t offset, size_t length, uint8_t* out) {
        upFilteredBytes(rgba, 0, stride, offset, length, out);
    };
    return pngFile(zlibCompressInBands(filteredRows, filteredSize, kDeflateBand, compression), width, height);
}

std::vector<uint8_t> encodePng(const RgbaRows& rows, int width, int height, int compression) {
    checkEncodable(width, height, compression);
    const size_t stride = size_t(width) * 4, rowBytes = stride + 1, filteredSize = filteredSizeOf(width, height);
    if (!deflatedInBands(width, height)) {
        const std::unique_ptr<uint8_t[]> rgba(new uint8_t[stride * size_t(height)]);
        for (int y = 0; y < height; ++y) rows(y, rgba.get() + stride * size_t(y));
        return encodePng(rgba.get(), width, height, compression);
    }
    // Each piece's rows and the one above them, made again for every piece:
    // a row or two more than a piece holds, all in cache.
    const ByteSource filteredRows = [&rows, stride, rowBytes](size_t offset, size_t length, uint8_t* out) {
        const size_t first = offset / rowBytes, last = (offset + length - 1) / rowBytes;
        const size_t from = first > 0 ? first - 1 : 0;
        thread_local std::vector<uint8_t> made;
        made.resize((last - from + 1) * stride);
        for (size_t y = from; y <= last; ++y) rows(int(y), made.data() + (y - from) * stride);
        upFilteredBytes(made.data(), from, stride, offset, length, out);
    };
    return pngFile(zlibCompressInBands(filteredRows, filteredSize, kDeflateBand, compression), width, height);
}

bool looksLikePng(const uint8_t* bytes, size_t size) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return size >= 8 && std::memcmp(bytes, signature, 8) == 0;
}

}  // namespace vmedia
