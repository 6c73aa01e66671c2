/*
 * Converts pictures both ways between OpenFX images of three depths and 8-bit buffers, pixel by
 * pixel. layerFromImage fills an RGBA buffer and turns it into a host layer; writeImage takes a
 * finished picture back to an OpenFX image. Both find rows by counting down from rod.y2, since
 * OpenFX's y grows upward, and both ask an image for addresses only inside its bounds.
 */
#include "openfx/clip_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "ofxsImageEffect.h"

namespace vofx {
namespace {

uint8_t byteOf(float v) {
    return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// The pixel's four channels as 8-bit RGBA.
void readPixel(const void* p, OFX::BitDepthEnum depth, uint8_t* rgba) {
    switch (depth) {
        case OFX::eBitDepthUByte:
            std::copy_n(static_cast<const uint8_t*>(p), 4, rgba);
            return;
        case OFX::eBitDepthUShort: {
            const uint16_t* s = static_cast<const uint16_t*>(p);
            // Rounded division in 32 bits, which the largest sum fits: 257 gives (65535 + 32767) /
            // 65535 = 1, and 65535 gives 255.
            for (int c = 0; c < 4; ++c) rgba[c] = uint8_t((uint32_t(s[c]) * 255 + 32767) / 65535);
            return;
        }
        case OFX::eBitDepthFloat: {
            const float* f = static_cast<const float*>(p);
            for (int c = 0; c < 4; ++c) rgba[c] = byteOf(f[c]);
            return;
        }
        default:
            std::fill_n(rgba, 4, uint8_t(0));
            return;
    }
}

void writePixel(const uint8_t* rgba, OFX::BitDepthEnum depth, void* p) {
    switch (depth) {
        case OFX::eBitDepthUByte:
            std::copy_n(rgba, 4, static_cast<uint8_t*>(p));
            return;
        case OFX::eBitDepthUShort:
            // 65535 / 255 is 257, so 255 becomes exactly 65535 and readPixel returns each byte
            // unchanged.
            for (int c = 0; c < 4; ++c) static_cast<uint16_t*>(p)[c] = uint16_t(rgba[c] * 257);
            return;
        case OFX::eBitDepthFloat:
            for (int c = 0; c < 4; ++c) static_cast<float*>(p)[c] = float(rgba[c]) / 255.0f;
            return;
        default:
            return;
    }
}

bool inside(const OfxRectI& r, int x, int y) {
    return x >= r.x1 && x < r.x2 && y >= r.y1 && y < r.y2;
}

}  // namespace

vhost::ImagePtr layerFromImage(const OFX::Image& image, const OfxRectI& rod, int fullWidth, int fullHeight,
                               int downsample, bool straight) {
    vmedia::RgbaImage rgba;
    rgba.width = fullWidth;
    rgba.height = fullHeight;
    rgba.rgba.assign(size_t(fullWidth) * size_t(fullHeight) * 4, 0);
    const OfxRectI bounds = image.getBounds();
    const OFX::BitDepthEnum depth = image.getPixelDepth();
    for (int row = 0; row < fullHeight; ++row) {
        // With rod.y2 = 540 and downsample 2, rows 0 and 1 both read y = 539, and rows 1078 and
        // 1079 read y = 0.
        const int y = rod.y2 - 1 - row / downsample;
        for (int col = 0; col < fullWidth; ++col) {
            const int x = rod.x1 + col / downsample;
            // Skipping keeps the zeros that assign put there.
            if (!inside(bounds, x, y)) continue;
            readPixel(image.getPixelAddress(x, y), depth,
                      &rgba.rgba[(size_t(row) * size_t(fullWidth) + size_t(col)) * 4]);
        }
    }
    if (straight) return std::make_shared<const vhost::Image>(vmedia::premultiply(rgba));
    auto layer = std::make_shared<vhost::Image>(vhost::Image::unset(fullWidth, fullHeight));
    for (size_t i = 0; i < layer->pixels.size(); ++i) {
        const uint8_t* p = &rgba.rgba[i * 4];
        // PF_Pixel holds alpha first, the buffer holds it last.
        layer->pixels[i] = PF_Pixel{p[3], p[0], p[1], p[2]};
    }
    return layer;
}

void writeImage(const vhost::Image& picture, const OfxRectI& rod, const OfxRectI& window, bool straight,
                OFX::Image& out) {
    const vmedia::RgbaImage rgba =
        vmedia::filePixels(picture, straight ? vmedia::PixelForm::Straight : vmedia::PixelForm::Premultiplied);
    const OfxRectI bounds = out.getBounds();
    const OFX::BitDepthEnum depth = out.getPixelDepth();
    static const uint8_t kClear[4] = {0, 0, 0, 0};
    for (int y = std::max(window.y1, bounds.y1); y < std::min(window.y2, bounds.y2); ++y) {
        const int row = rod.y2 - 1 - y;
        for (int x = std::max(window.x1, bounds.x1); x < std::min(window.x2, bounds.x2); ++x) {
            // One picture pixel for one output pixel: no downsample factor applies here, so the
            // picture must already be at the render scale.
            const int col = x - rod.x1;
            const bool covered = row >= 0 && row < picture.height && col >= 0 && col < picture.width;
            // Window pixels the picture does not reach are written as clear, not skipped, so
            // nothing left over in the host's buffer shows.
            const uint8_t* p = covered ? &rgba.rgba[(size_t(row) * size_t(picture.width) + size_t(col)) * 4] : kClear;
            writePixel(p, depth, out.getPixelAddress(x, y));
        }
    }
}

}  // namespace vofx
