#include "media/image_io.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "media/media_error.h"
#include "media/png_check.h"
#include "media/regular_file.h"

namespace {

// stb_image_write's own deflate is weak; zlib's is what PNG readers expect.
unsigned char* zlibCompress(unsigned char* data, int length, int* outLength, int quality) {
    uLongf size = compressBound(uLong(length));
    auto* out = static_cast<unsigned char*>(std::malloc(size));
    if (!out) return nullptr;
    if (compress2(out, &size, data, uLong(length), std::clamp(quality, 1, 9)) != Z_OK) {
        std::free(out);
        return nullptr;
    }
    *outLength = int(size);
    return out;
}

}  // namespace

#define STBIW_ZLIB_COMPRESS zlibCompress
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace vmedia {
namespace {

uint8_t divideRounded(unsigned numerator, unsigned denominator) {
    return uint8_t(std::min(255u, (numerator + denominator / 2) / denominator));
}

template <typename PixelFn>
RgbaImage convert(const vhost::Image& in, PixelFn fn) {
    RgbaImage out;
    out.width = in.width;
    out.height = in.height;
    out.rgba.resize(in.pixels.size() * 4);
    for (size_t i = 0; i < in.pixels.size(); ++i) fn(in.pixels[i], &out.rgba[i * 4]);
    return out;
}

}  // namespace

RgbaImage loadImage(const std::string& path) {
    const std::vector<uint8_t> bytes = readRegularFile(path, "cannot open image " + path + ": ");
    const std::string failure = "cannot decode image " + path + ": ";
    if (bytes.size() > size_t(std::numeric_limits<int>::max())) throw ReadError(failure + "the file is over 2 GB");
    // stb_image skips a PNG's checksums, so a damaged file would decode into wrong pixels.
    if (isPng(bytes.data(), bytes.size())) {
        const std::string damage = pngDamage(bytes.data(), bytes.size());
        if (!damage.empty()) throw ReadError(failure + damage);
    }
    int w = 0, h = 0, channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> data(
        stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 4), stbi_image_free);
    if (!data) {
        const char* reason = stbi_failure_reason();
        throw ReadError(failure + (reason ? reason : "unknown format"));
    }
    RgbaImage img;
    img.width = w;
    img.height = h;
    img.rgba.assign(data.get(), data.get() + size_t(w) * size_t(h) * 4);
    return img;
}

vhost::Image premultiply(const RgbaImage& straight) {
    vhost::Image out(straight.width, straight.height);
    for (size_t i = 0; i < out.pixels.size(); ++i) {
        const uint8_t* p = &straight.rgba[i * 4];
        unsigned a = p[3];
        out.pixels[i] = PF_Pixel{p[3], divideRounded(p[0] * a, 255), divideRounded(p[1] * a, 255),
                                 divideRounded(p[2] * a, 255)};
    }
    return out;
}

RgbaImage unpremultiply(const vhost::Image& premultiplied) {
    return convert(premultiplied, [](const PF_Pixel& p, uint8_t* o) {
        if (p.alpha == 0) {
            o[0] = o[1] = o[2] = o[3] = 0;
            return;
        }
        o[0] = divideRounded(p.red * 255u, p.alpha);
        o[1] = divideRounded(p.green * 255u, p.alpha);
        o[2] = divideRounded(p.blue * 255u, p.alpha);
        o[3] = p.alpha;
    });
}

RgbaImage premultipliedBytes(const vhost::Image& premultiplied) {
    return convert(premultiplied, [](const PF_Pixel& p, uint8_t* o) {
        o[0] = p.red;
        o[1] = p.green;
        o[2] = p.blue;
        o[3] = p.alpha;
    });
}

RgbaImage flattenOver(const vhost::Image& premultiplied, Rgb bg) {
    return convert(premultiplied, [bg](const PF_Pixel& p, uint8_t* o) {
        unsigned rest = 255u - p.alpha;
        auto over = [rest](uint8_t c, uint8_t b) {
            return uint8_t(std::min(255u, c + (b * rest + 127u) / 255u));
        };
        o[0] = over(p.red, bg.red);
        o[1] = over(p.green, bg.green);
        o[2] = over(p.blue, bg.blue);
        o[3] = 255;
    });
}

std::vector<uint8_t> encodePng(const RgbaImage& image) {
    std::vector<uint8_t> bytes;
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    };
    if (image.width <= 0 || image.height <= 0 ||
        !stbi_write_png_to_func(append, &bytes, image.width, image.height, 4, image.rgba.data(), image.width * 4))
        throw WriteError("cannot encode a " + std::to_string(image.width) + " x " +
                         std::to_string(image.height) + " PNG");
    return bytes;
}

}  // namespace vmedia
