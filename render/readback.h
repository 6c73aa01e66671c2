// The read-back buffer of one render: four byte planes as OpenGL reads them
// (bottom row first), the packed picture, and with depth of field the blur's
// float planes; plus packing into the host's pixel order and the row-flipping
// transfer into the output world.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostapi/effect_api.h"

namespace vx {

// Byte offsets inside one host handle of `total` bytes (8N, or 16N with depth of field).
struct ReadbackLayout {
    std::size_t pixels;  // N = W x H
    std::size_t alpha, red, green, blue;
    std::size_t packed;       // 4N bytes
    std::size_t depth;        // N floats, depth of field only
    std::size_t scratch;      // after the depth plane to the end: the blur's sums, depth of field only
    std::size_t total;
};

// False when W or H is not positive or the buffer's size does not fit the address space.
// The depth plane starts on a float boundary; it still fits in 16N bytes.
bool readbackLayout(A_long width, A_long height, bool depthOfField, ReadbackLayout& layout);

// Reads the current context's picture into the four planes, tightly packed.
void readPlanes(A_long width, A_long height, uint8_t* base, const ReadbackLayout& layout);

// Pixel y * W + x becomes the bytes alpha, blue, green, red of the planes: the
// scene hands colours to OpenGL with red and blue swapped, so this is the host's
// alpha, red, green, blue.
void packPlanes(A_long width, A_long height, const uint8_t* alpha, const uint8_t* red, const uint8_t* green,
                const uint8_t* blue, uint8_t* packed);

// Packed row H - 1 - r goes to output row r. Only the overlap of the picture and
// the output world is written, rows `rowbytes` apart.
void transferToOutput(A_long width, A_long height, const uint8_t* packed, PF_LayerDef* output);

}  // namespace vx
