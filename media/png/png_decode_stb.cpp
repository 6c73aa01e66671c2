// The Windows cross build has no libspng: stb_image decodes there.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <memory>

#include "media/png/png_file.h"

namespace vmedia {

DecodedPng decodePng(const uint8_t* bytes, size_t size, const std::string& name) {
    int w = 0, h = 0, channels = 0;
    DecodedPng out;
    out.sixteenBit = stbi_is_16_bit_from_memory(bytes, int(size)) != 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> data(stbi_load_from_memory(bytes, int(size), &w, &h, &channels, 4),
                                                   stbi_image_free);
    if (!data) {
        const char* reason = stbi_failure_reason();
        throw PngError("cannot decode image " + name + ": " + (reason ? reason : "unknown format"));
    }
    out.width = w;
    out.height = h;
    out.rgba.assign(data.get(), data.get() + size_t(w) * size_t(h) * 4);
    return out;
}

}  // namespace vmedia
