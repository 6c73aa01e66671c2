#include <libdeflate.h>

#include <memory>

#include "media/png/deflate_backend.h"
#include "media/png/png_file.h"

namespace vmedia {

std::vector<uint8_t> zlibCompress(const uint8_t* data, size_t size, int level) {
    std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor(
        libdeflate_alloc_compressor(level), libdeflate_free_compressor);
    if (!compressor) throw PngError("cannot set up PNG compression level " + std::to_string(level));
    std::vector<uint8_t> out(libdeflate_zlib_compress_bound(compressor.get(), size));
    const size_t written = libdeflate_zlib_compress(compressor.get(), data, size, out.data(), out.size());
    if (written == 0) throw PngError("PNG compression ran out of room");
    out.resize(written);
    return out;
}

uint32_t pngCrc32(const uint8_t* data, size_t size) { return libdeflate_crc32(0, data, size); }

bool zlibDecompressExact(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> decompressor(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!decompressor) return false;
    size_t used = 0;
    // Without an out-size pointer libdeflate insists on filling the buffer exactly.
    return libdeflate_zlib_decompress_ex(decompressor.get(), in, inSize, out, outSize, &used, nullptr) ==
               LIBDEFLATE_SUCCESS &&
           used == inSize;
}

}  // namespace vmedia
