#include <libdeflate.h>

#include <memory>

#include "media/png/deflate_backend.h"
#include "media/png/png_file.h"

namespace vmedia {

std::vector<uint8_t> zlibCompress(const uint8_t* data, size_t size, int level) {
    std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor(
        libdeflate_alloc_compressor(level), libdeflate_free_compressor);
    if (!compressor) throw PngError("cannot set up PNG compression level " + std::to_string(level));
    // The bound is about the input's size, the result a fraction of it: room
    // left unset, and only what was written copied out.
    const size_t room = libdeflate_zlib_compress_bound(compressor.get(), size);
    const std::unique_ptr<uint8_t[]> packed(new uint8_t[room]);
    const size_t written = libdeflate_zlib_compress(compressor.get(), data, size, packed.get(), room);
    if (written == 0) throw PngError("PNG compression ran out of room");
    return std::vector<uint8_t>(packed.get(), packed.get() + written);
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
