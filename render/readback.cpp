/*
 * Lays out one buffer for a frame's read-back, fills it from OpenGL and turns it into the host's
 * picture. readbackLayout comes first, because its offsets tell readPlanes where each plane goes.
 * packPlanes then interleaves the four planes, still bottom row first, and transferToOutput turns
 * the rows over as it copies. With depth of field the packed area overlaps the depth plane and the
 * blur's sums, so packing has to wait until the blur has finished with them.
 */
#include "render/readback.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/check.h"
#include "platform/gdi_wgl.h"

namespace vx {

namespace {

// Integer division drops the remainder: with an alignment of 4, offset 15 becomes 18 / 4 * 4 = 16,
// and 16 stays 16.
std::size_t roundUpToFloat(std::size_t offset) {
    const std::size_t a = alignof(float);
    return (offset + a - 1) / a * a;
}

}  // namespace

bool readbackLayout(A_long width, A_long height, bool depthOfField, ReadbackLayout& layout) {
    if (width <= 0 || height <= 0) return false;
    const std::uint64_t n = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    const std::uint64_t bytesPerPixel = depthOfField ? 16 : 8;
    // Dividing the limit keeps the test itself from overflowing, as n * bytesPerPixel could.
    if (n > std::numeric_limits<std::uint64_t>::max() / bytesPerPixel) return false;
    const std::uint64_t total = n * bytesPerPixel;
    if (total > std::numeric_limits<std::size_t>::max()) return false;

    const std::size_t pixels = static_cast<std::size_t>(n);
    layout.pixels = pixels;
    layout.alpha = 0;
    layout.red = pixels;
    layout.green = 2 * pixels;
    layout.blue = 3 * pixels;
    layout.packed = 4 * pixels;
    layout.depth = 0;
    layout.scratch = 0;
    // At most 3 bytes of padding after 9N bytes of content: inside 16N for any N >= 1.
    if (depthOfField) {
        // For N = 3 the depth plane starts at 16 and the sums at 28 of 48 bytes, while the packed
        // picture takes bytes 12 to 23.
        layout.depth = roundUpToFloat(5 * pixels);
        layout.scratch = layout.depth + 4 * pixels;
    }
    VX_DCHECK_LE(layout.depth + (depthOfField ? 4 * pixels : 0), static_cast<std::size_t>(total));
    layout.total = static_cast<std::size_t>(total);
    return true;
}

void readPlanes(A_long width, A_long height, uint8_t* base, const ReadbackLayout& layout) {
    glFinish();
    // OpenGL's default alignment of 4 would pad each row of a width such as 5 to 8 bytes, skewing
    // the planes and writing beyond their N bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_ALPHA, GL_UNSIGNED_BYTE, base + layout.alpha);
    glReadPixels(0, 0, width, height, GL_RED, GL_UNSIGNED_BYTE, base + layout.red);
    glReadPixels(0, 0, width, height, GL_GREEN, GL_UNSIGNED_BYTE, base + layout.green);
    glReadPixels(0, 0, width, height, GL_BLUE, GL_UNSIGNED_BYTE, base + layout.blue);
}

void packPlanes(A_long width, A_long height, const uint8_t* alpha, const uint8_t* red, const uint8_t* green,
                const uint8_t* blue, uint8_t* packed) {
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < n; ++i) {
        packed[4 * i + 0] = alpha[i];
        packed[4 * i + 1] = blue[i];
        packed[4 * i + 2] = green[i];
        packed[4 * i + 3] = red[i];
    }
}

void transferToOutput(A_long width, A_long height, const uint8_t* packed, PF_LayerDef* output) {
    if (!output || !output->data || width <= 0 || height <= 0) return;
    // rowbytes can be negative, so its size alone limits the columns; a row's copy then never runs
    // into the next row.
    const A_long strideWidth = std::abs(output->rowbytes) / 4;
    const A_long columns = std::min({width, output->width, strideWidth});
    const A_long rows = std::min(height, output->height);
    if (columns <= 0 || rows <= 0) return;

    auto* base = reinterpret_cast<uint8_t*>(output->data);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    for (A_long r = 0; r < rows; ++r) {
        // With height 1080, output row 0 takes packed row 1079. An output with fewer rows than the
        // picture therefore keeps the picture's top part.
        const uint8_t* source = packed + static_cast<std::size_t>(height - 1 - r) * rowBytes;
        uint8_t* target = base + static_cast<std::ptrdiff_t>(r) * output->rowbytes;
        std::memcpy(target, source, static_cast<std::size_t>(columns) * 4);
    }
}

}  // namespace vx
