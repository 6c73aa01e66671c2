#include "media/image_io.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <exception>
#include <memory>
#if !defined(_WIN32)
#include <system_error>
#include <thread>
#endif

#include <stb/stb_image.h>

#include "host/row_bands.h"
#include "media/media_error.h"
#include "media/png/png_file.h"
#include "media/png_check.h"
#include "media/regular_file.h"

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
    const size_t width = size_t(in.width);
    vhost::forRowBands(in.height, width * 4, [&](int first, int end) {
        for (size_t i = size_t(first) * width; i < size_t(end) * width; ++i) fn(in.pixels[i], &out.rgba[i * 4]);
    });
    return out;
}

void straightPixel(const PF_Pixel& p, uint8_t* o) {
    if (p.alpha == 0) {
        o[0] = o[1] = o[2] = o[3] = 0;
        return;
    }
    if (p.alpha == 255) {  // what the division gives, without it
        o[0] = p.red;
        o[1] = p.green;
        o[2] = p.blue;
        o[3] = 255;
        return;
    }
    o[0] = divideRounded(p.red * 255u, p.alpha);
    o[1] = divideRounded(p.green * 255u, p.alpha);
    o[2] = divideRounded(p.blue * 255u, p.alpha);
    o[3] = p.alpha;
}

void premultipliedPixel(const PF_Pixel& p, uint8_t* o) {
    o[0] = p.red;
    o[1] = p.green;
    o[2] = p.blue;
    o[3] = p.alpha;
}

void overPixel(const PF_Pixel& p, Rgb bg, uint8_t* o) {
    const unsigned rest = 255u - p.alpha;
    auto over = [rest](uint8_t c, uint8_t b) { return uint8_t(std::min(255u, c + (b * rest + 127u) / 255u)); };
    o[0] = over(p.red, bg.red);
    o[1] = over(p.green, bg.green);
    o[2] = over(p.blue, bg.blue);
    o[3] = 255;
}

PF_Pixel premultiplied(const uint8_t* p, unsigned a) {
    if (a == 255) return PF_Pixel{255, p[0], p[1], p[2]};  // most of a photo: what the division gives too
    return PF_Pixel{uint8_t(a), divideRounded(p[0] * a, 255), divideRounded(p[1] * a, 255),
                    divideRounded(p[2] * a, 255)};
}

// A plain PNG inflated into the host's picture itself, its rows converted there
// in place: no second picture's worth of fresh pages, no second pass over them.
// RGBA rows are as long as the pixels plus a filter byte, so the picture is
// made a little longer for them and cut back after. Each pixel lands at or
// before its own samples: front to back for RGBA, back to front for the wider RGB.
vhost::Image premultipliedInPlace(const PlainPng& png) {
    const size_t width = size_t(png.width), pixels = width * size_t(png.height);
    vhost::Image out = vhost::Image::unset(0, 0);
    out.pixels.resize(std::max(pixels, (png.rowsBytes() + sizeof(PF_Pixel) - 1) / sizeof(PF_Pixel)));
    uint8_t* rows = reinterpret_cast<uint8_t*>(out.pixels.data());
    if (!inflatePlainRows(png, rows)) return out;
    const size_t rowBytes = png.rowBytes();
    PF_Pixel* to = out.pixels.data();
    if (png.channels == 4) {
        for (size_t y = 0; y < size_t(png.height); ++y) {
            const uint8_t* line = rows + y * rowBytes + 1;
            for (size_t x = 0; x < width; ++x) {
                uint8_t p[4];
                std::memcpy(p, line + x * 4, 4);
                to[y * width + x] = premultiplied(p, p[3]);
            }
        }
    } else {
        for (size_t y = size_t(png.height); y-- > 0;) {
            const uint8_t* line = rows + y * rowBytes + 1;
            for (size_t x = width; x-- > 0;) {
                const uint8_t* p = line + x * 3;
                to[y * width + x] = PF_Pixel{255, p[0], p[1], p[2]};
            }
        }
    }
    out.width = png.width;
    out.height = png.height;
    out.pixels.resize(pixels);
    return out;
}

// stb_image's PGM and PPM reader overflows an int on long header numbers, and
// reads 16-bit samples in the wrong byte order and past its own buffer: only
// 8-bit files whose header numbers fit reach it. "" when nothing is wrong.
std::string pnmHeaderProblem(const std::vector<uint8_t>& bytes) {
    const char* head = reinterpret_cast<const char*>(bytes.data());
    const size_t n = std::min(bytes.size(), size_t(4096));
    if (n < 2 || head[0] != 'P' || (head[1] != '5' && head[1] != '6')) return "";
    size_t i = 2;
    long maxValue = 0;
    for (int number = 0; number < 3; ++number) {  // width, height, largest sample value
        for (;;) {
            while (i < n && std::isspace(static_cast<unsigned char>(head[i]))) ++i;
            if (i >= n || head[i] != '#') break;
            while (i < n && head[i] != '\n' && head[i] != '\r') ++i;
        }
        if (i >= n) return n < bytes.size() ? "the PGM or PPM header is longer than 4096 bytes" : "";
        long value = 0;
        int digits = 0;
        for (; i < n && std::isdigit(static_cast<unsigned char>(head[i])); ++i, ++digits) {
            if (digits == 9) return "a number in the PGM or PPM header is too large";
            value = value * 10 + (head[i] - '0');
        }
        if (digits == 0) return "";  // the decoder refuses it itself
        maxValue = value;
    }
    if (maxValue > 255) return "16-bit PGM and PPM files are not supported; use 8 bits a sample or PNG";
    return "";
}

// The TGA, BMP and PGM readers decode a short file as if the missing pixels
// were there, so a file of a few bytes could claim a picture of gigabytes. No
// format packs more pixels into a byte than this (a 1-bit PNG of one colour,
// the densest, packs about 8,300), beyond those of a 4096 x 4096 picture.
constexpr double kMostPixelsPerByte = 16384;
constexpr double kPixelsOfAnyFile = 4096.0 * 4096.0;

std::string claimedSizeProblem(const std::vector<uint8_t>& bytes) {
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), int(bytes.size()), &width, &height, &channels)) return "";
    if (double(width) * double(height) <= kPixelsOfAnyFile + kMostPixelsPerByte * double(bytes.size())) return "";
    return "the file's " + std::to_string(bytes.size()) + " bytes cannot hold the " + std::to_string(width) + " x " +
           std::to_string(height) + " pixels it claims (a damaged or truncated file)";
}

// check() on a thread of its own while work() runs on this one; check's result.
// The Windows build's runtime has no std::thread: one after the other there.
template <typename Check, typename Work>
std::string alongside(Check check, Work work) {
#if defined(_WIN32)
    std::string result = check();
    work();
    return result;
#else
    std::string result;
    std::exception_ptr checkFailure;
    std::thread checking;
    try {
        checking = std::thread([&] {
            try {
                result = check();
            } catch (...) {
                checkFailure = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        result = check();  // no thread to spare
    }
    struct Join {
        std::thread& t;
        ~Join() {
            if (t.joinable()) t.join();
        }
    } join{checking};
    work();
    checking.join();
    if (checkFailure) std::rethrow_exception(checkFailure);
    return result;
#endif
}

std::vector<uint8_t> imageFileBytes(const std::string& path) {
    std::vector<uint8_t> bytes = readRegularFile(path, "cannot open image " + path + ": ");
    if (bytes.size() > size_t(std::numeric_limits<int>::max()))
        throw ReadError("cannot decode image " + path + ": the file is over 2 GB");
    return bytes;
}

RgbaImage decodedImage(const std::vector<uint8_t>& bytes, const std::string& path) {
    const std::string failure = "cannot decode image " + path + ": ";
    RgbaImage img;
    if (std::optional<DecodedPng> plain = decodePlainPng(bytes.data(), bytes.size())) {
        img.width = plain->width;
        img.height = plain->height;
        img.rgba = std::move(plain->rgba);
        return img;
    }
    if (looksLikePng(bytes.data(), bytes.size())) {
        DecodedPng png;
        std::string decodeFailure;
        // stb_image skips a PNG's checksums, so a damaged file would decode into
        // wrong pixels: the checks, an inflate of their own, run beside the decode,
        // and a damaged file fails by its damage whatever the decode made of it.
        const std::string damage = alongside([&] { return pngDamage(bytes.data(), bytes.size()); }, [&] {
            try {
                png = decodePng(bytes.data(), bytes.size(), path);
            } catch (const PngError& e) {
                decodeFailure = e.what();
            }
        });
        if (!damage.empty()) throw ReadError(failure + damage);
        if (!decodeFailure.empty()) throw ReadError(decodeFailure);
        if (png.sixteenBit) {
            // Once a process: a sequence of such files would repeat it for every frame.
            static bool said = false;
            if (!said)
                std::fprintf(stderr, "voxtera: note: %s has 16 bits a channel; the effect works in 8 bits, so it is "
                                     "rounded to 8 (and so is any other 16-bit picture read)\n",
                             path.c_str());
            said = true;
        }
        img.width = png.width;
        img.height = png.height;
        img.rgba = std::move(png.rgba);
        return img;
    }
    const std::string pnmProblem = pnmHeaderProblem(bytes);
    if (!pnmProblem.empty()) throw ReadError(failure + pnmProblem);
    const std::string sizeProblem = claimedSizeProblem(bytes);
    if (!sizeProblem.empty()) throw ReadError(failure + sizeProblem);
    int w = 0, h = 0, channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> data(
        stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 4), stbi_image_free);
    if (!data) {
        const char* reason = stbi_failure_reason();
        throw ReadError(failure + (reason ? reason : "unknown format"));
    }
    img.width = w;
    img.height = h;
    img.rgba.assign(data.get(), data.get() + size_t(w) * size_t(h) * 4);
    return img;
}

}  // namespace

RgbaImage loadImage(const std::string& path) { return decodedImage(imageFileBytes(path), path); }

vhost::Image loadPremultiplied(const std::string& path) {
    const std::vector<uint8_t> bytes = imageFileBytes(path);
    if (const std::optional<PlainPng> png = plainPng(bytes.data(), bytes.size())) {
        vhost::Image picture = premultipliedInPlace(*png);
        if (picture.width > 0) return picture;
        // Damaged image data: the general decoder and the checks name it.
    }
    return premultiply(decodedImage(bytes, path));
}

vhost::Image premultiply(const RgbaImage& straight) {
    vhost::Image out = vhost::Image::unset(straight.width, straight.height);
    const size_t width = size_t(straight.width);
    vhost::forRowBands(straight.height, width * 4, [&](int first, int end) {
        for (size_t i = size_t(first) * width; i < size_t(end) * width; ++i)
            out.pixels[i] = premultiplied(&straight.rgba[i * 4], straight.rgba[i * 4 + 3]);
    });
    return out;
}

RgbaImage unpremultiply(const vhost::Image& premultiplied) { return convert(premultiplied, straightPixel); }

RgbaImage premultipliedBytes(const vhost::Image& premultiplied) { return convert(premultiplied, premultipliedPixel); }

RgbaImage flattenOver(const vhost::Image& premultiplied, Rgb bg) {
    return convert(premultiplied, [bg](const PF_Pixel& p, uint8_t* o) { overPixel(p, bg, o); });
}

RgbaImage filePixels(const vhost::Image& frame, PixelForm form, Rgb background) {
    switch (form) {
        case PixelForm::Premultiplied: return premultipliedBytes(frame);
        case PixelForm::OverBackground: return flattenOver(frame, background);
        case PixelForm::Straight: break;
    }
    return unpremultiply(frame);
}

std::vector<uint8_t> encodeFramePng(const vhost::Image& frame, PixelForm form, Rgb background, int compression) {
    const size_t width = size_t(frame.width);
    auto rowsOf = [&frame, width](auto pixel) -> RgbaRows {
        return [&frame, width, pixel](int y, uint8_t* rgba) {
            const PF_Pixel* row = frame.pixels.data() + size_t(y) * width;
            for (size_t x = 0; x < width; ++x) pixel(row[x], rgba + x * 4);
        };
    };
    RgbaRows rows;
    switch (form) {
        case PixelForm::Premultiplied: rows = rowsOf(premultipliedPixel); break;
        case PixelForm::OverBackground:
            rows = rowsOf([background](const PF_Pixel& p, uint8_t* o) { overPixel(p, background, o); });
            break;
        case PixelForm::Straight: rows = rowsOf(straightPixel); break;
    }
    try {
        return encodePng(rows, frame.width, frame.height, compression);
    } catch (const PngError& e) {
        throw WriteError(e.what());
    }
}

std::vector<uint8_t> encodePng(const RgbaImage& image, int compression) {
    try {
        return encodePng(image.rgba.data(), image.width, image.height, compression);
    } catch (const PngError& e) {
        throw WriteError(e.what());
    }
}

}  // namespace vmedia
