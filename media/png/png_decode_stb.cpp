// stb_image decodes: on rendered frames it reads faster than libspng here (see
// bench_png), and the Windows cross build has it too (the library media links).
#include <memory>

#include <stb/stb_image.h>

#include "media/png/png_file.h"

namespace vmedia {
namespace {

using Pixels = std::unique_ptr<void, void (*)(void*)>;

[[noreturn]] void fail(const std::string& name) {
    const char* reason = stbi_failure_reason();
    throw PngError("cannot decode image " + name + ": " + (reason ? reason : "unknown format"));
}

}  // namespace

DecodedPng decodePng(const uint8_t* bytes, size_t size, const std::string& name) {
    if (!looksLikePng(bytes, size)) throw PngError("cannot decode image " + name + ": not a PNG file");
    int w = 0, h = 0, channels = 0;
    DecodedPng out;
    out.sixteenBit = stbi_is_16_bit_from_memory(bytes, int(size)) != 0;
    if (out.sixteenBit) {
        // stb_image would drop the low byte; round instead.
        Pixels wide(stbi_load_16_from_memory(bytes, int(size), &w, &h, &channels, 4), stbi_image_free);
        if (!wide) fail(name);
        const auto* samples = static_cast<const uint16_t*>(wide.get());
        out.rgba.resize(size_t(w) * size_t(h) * 4);
        for (size_t i = 0; i < out.rgba.size(); ++i) out.rgba[i] = uint8_t((samples[i] * 255u + 32767u) / 65535u);
    } else {
        Pixels narrow(stbi_load_from_memory(bytes, int(size), &w, &h, &channels, 4), stbi_image_free);
        if (!narrow) fail(name);
        const auto* samples = static_cast<const uint8_t*>(narrow.get());
        out.rgba.assign(samples, samples + size_t(w) * size_t(h) * 4);
    }
    out.width = w;
    out.height = h;
    return out;
}

}  // namespace vmedia
