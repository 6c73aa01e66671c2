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

}  // namespace vmedia
