// A PNG's own checks, which stb_image skips: every chunk's CRC, and the image
// data's zlib stream inflated to its end so that its Adler-32 is checked too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vmedia {

// What is wrong with the PNG ("the IDAT chunk at byte 57 fails its CRC"), or "" when
// its checksums hold and it ends with IEND.
std::string pngDamage(const uint8_t* bytes, size_t size);

}  // namespace vmedia
