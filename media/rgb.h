// An opaque 8-bit colour.
#pragma once

#include <cstdint>

namespace vmedia {

struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;
};

}  // namespace vmedia
