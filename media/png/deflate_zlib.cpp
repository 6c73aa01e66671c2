/*
 * Whole-buffer zlib calls behind the PNG code's compression, checksum and exact-size inflation.
 */
#include <zlib.h>

#include <string>

#include "media/png/deflate_backend.h"
#include "media/png/png_file.h"

namespace vmedia {

std::vector<uint8_t> zlibCompress(const uint8_t* data, size_t size, int level) {
    // In: the worst-case size, so one call suffices; out: the bytes written, to which the buffer
    // is then cut.
    uLongf length = compressBound(uLong(size));
    std::vector<uint8_t> out(length);
    if (compress2(out.data(), &length, data, uLong(size), level) != Z_OK)
        throw PngError("PNG compression failed at level " + std::to_string(level));
    out.resize(length);
    return out;
}

uint32_t pngCrc32(const uint8_t* data, size_t size) { return uint32_t(crc32(0, data, uInt(size))); }

bool zlibDecompressExact(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
    uLongf written = uLongf(outSize);
    uLong used = uLong(inSize);
    // Z_OK alone would accept a shorter picture or bytes trailing the stream; both counts must
    // match.
    return uncompress2(out, &written, in, &used) == Z_OK && written == outSize && used == inSize;
}

}  // namespace vmedia
