/*
 * Decodes a PNG held in memory to 8-bit RGBA through libspng. The header is read first, since its
 * bit depth picks the output format; 16-bit pictures are decoded wide and then rounded down to
 * bytes. A failing step throws PngError with the picture's name.
 */
#include <spng.h>

#include <memory>

#include "media/png/png_file.h"

namespace vmedia {
namespace {

using SpngContext = std::unique_ptr<spng_ctx, void (*)(spng_ctx*)>;

[[noreturn]] void fail(const std::string& name, int code) {
    throw PngError("cannot decode image " + name + ": " + spng_strerror(code));
}

// Rounds to nearest: 511 gives (130305 + 32767) / 65535 = 2, where keeping just the high byte
// would give 1.
uint8_t toEightBits(uint16_t value) { return uint8_t((unsigned(value) * 255u + 32767u) / 65535u); }

}  // namespace

DecodedPng decodePng(const uint8_t* bytes, size_t size, const std::string& name) {
    SpngContext ctx(spng_ctx_new(0), spng_ctx_free);
    if (!ctx) throw PngError("cannot decode image " + name + ": out of memory");
    int r = spng_set_png_buffer(ctx.get(), bytes, size);
    spng_ihdr ihdr{};
    if (r == 0) r = spng_get_ihdr(ctx.get(), &ihdr);
    if (r) fail(name, r);

    DecodedPng out;
    out.width = int(ihdr.width);
    out.height = int(ihdr.height);
    out.sixteenBit = ihdr.bit_depth == 16;
    const int format = out.sixteenBit ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
    size_t decodedSize = 0;
    if ((r = spng_decoded_image_size(ctx.get(), format, &decodedSize))) fail(name, r);
    std::vector<uint8_t> decoded(decodedSize);
    // SPNG_DECODE_TRNS turns a tRNS chunk into alpha; without it such pixels would come out
    // opaque.
    if ((r = spng_decode_image(ctx.get(), decoded.data(), decoded.size(), format, SPNG_DECODE_TRNS))) fail(name, r);
    if (!out.sixteenBit) {
        out.rgba = std::move(decoded);
        return out;
    }
    // Samples are in the machine's byte order once decoded.
    out.rgba.resize(decoded.size() / 2);
    const auto* wide = reinterpret_cast<const uint16_t*>(decoded.data());
    for (size_t i = 0; i < out.rgba.size(); ++i) out.rgba[i] = toEightBits(wide[i]);
    return out;
}

}  // namespace vmedia
