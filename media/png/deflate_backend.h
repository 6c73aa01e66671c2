// The deflate behind the PNG writer: libdeflate where the build has it, zlib
// elsewhere (the Windows cross build).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vmedia {

// A zlib stream (header, deflate data, Adler-32) of `size` bytes at `level` 0-9.
std::vector<uint8_t> zlibCompress(const uint8_t* data, size_t size, int level);
uint32_t pngCrc32(const uint8_t* data, size_t size);

}  // namespace vmedia
