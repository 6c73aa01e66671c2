// The deflate behind the PNG writer: libdeflate where the build has it, zlib
// elsewhere (the Windows cross build).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace vmedia {

// A zlib stream (header, deflate data, Adler-32) of `size` bytes at `level` 0-9.
std::vector<uint8_t> zlibCompress(const uint8_t* data, size_t size, int level);
// Writes bytes [offset, offset + length) of the data to deflate into `out`.
using ByteSource = std::function<void(size_t offset, size_t length, uint8_t* out)>;
// The same stream of the `size` bytes `source` makes, deflated in bands of
// `bandBytes` (the last one shorter) on threads: a few percent larger than one
// pass, the same bytes for any thread count. Each band's thread makes its data
// piece by piece as it deflates it, so the data is never held whole.
std::vector<uint8_t> zlibCompressInBands(const ByteSource& source, size_t size, size_t bandBytes, int level);
uint32_t pngCrc32(const uint8_t* data, size_t size);
// Inflates the zlib stream `in` into exactly `outSize` bytes; false unless the
// stream is sound (its Adler-32 too), fills `out` exactly and ends where `in` ends.
bool zlibDecompressExact(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize);

}  // namespace vmedia
