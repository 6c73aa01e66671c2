/*
 * Blends premultiplied 8-bit layers onto a frame and thins pictures out for downsampled renders.
 * blendLayer clips the layer to the frame, applies opacity and passes pixel pairs to blendPixel,
 * which works in integers scaled by 255 and rounds once at the end.
 */
#include "host/compositing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "host/host_state.h"

namespace vhost {

namespace {

// `scaled` is the channel times 255; there is no tie, 255 being odd.
uint8_t nearest(int64_t scaled) { return uint8_t(std::min<int64_t>(255, (scaled + 127) / 255)); }

// Returns the channel times 255, ready for nearest(); `cb` and `ab` are the colour and alpha
// below, `cs` and `as` those above.
int64_t blendChannel(int64_t cb, int64_t ab, int64_t cs, int64_t as, BlendingMode mode) {
    switch (mode) {
        case BlendingMode::Add:
            // The sum within the overlap is capped at the overlap's alpha, as * ab. With all four
            // at 200 the second term is smaller, 62000, giving 243, the same as the resulting
            // alpha.
            return std::min(255 * (cs + cb), cs * (255 - ab) + cb * (255 - as) + as * ab);
        // Two opaque 128s give 65280 - 16384 = 48896, hence 192.
        case BlendingMode::Screen: return 255 * (cs + cb) - cs * cb;
        case BlendingMode::Multiply: return cs * (255 - ab) + cb * (255 - as) + cs * cb;
        case BlendingMode::Normal: break;
    }
    return 255 * cs + cb * (255 - as);
}

}  // namespace

PF_Pixel blendPixel(PF_Pixel below, PF_Pixel above, BlendingMode mode) {
    const int64_t as = above.alpha, ab = below.alpha;
    PF_Pixel out;
    out.alpha = nearest(255 * as + ab * (255 - as));
    out.red = nearest(blendChannel(below.red, ab, above.red, as, mode));
    out.green = nearest(blendChannel(below.green, ab, above.green, as, mode));
    out.blue = nearest(blendChannel(below.blue, ab, above.blue, as, mode));
    return out;
}

void blendLayer(Image& frame, const Image& layer, int left, int top, BlendingMode mode, double opacity) {
    // Written so that NaN is turned away along with zero and negative opacity.
    if (!(opacity > 0)) return;
    opacity = std::min(opacity, 100.0);
    const bool scaled = opacity < 100;
    const auto scale = [opacity](uint8_t c) { return uint8_t(std::lround(c * opacity / 100.0)); };
    // A layer 50 wide at left -10 covers frame columns 0 to 39, read from its columns 10 to 49.
    const int x0 = std::max(0, left), x1 = std::min(frame.width, left + layer.width);
    const int y0 = std::max(0, top), y1 = std::min(frame.height, top + layer.height);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            PF_Pixel p = layer.at(x - left, y - top);
            // Colour is scaled along with alpha to keep the pixel premultiplied.
            if (scaled) p = PF_Pixel{scale(p.alpha), scale(p.red), scale(p.green), scale(p.blue)};
            frame.at(x, y) = blendPixel(frame.at(x, y), p, mode);
        }
    }
}

Image downsampled(const Image& image, int factor) {
    if (factor <= 1) return image;
    // Sides round up: 5 at factor 2 gives 3 pixels, read from 0, 2 and 4, so the last sample stays
    // inside the image.
    Image out(downsampledSide(image.width, factor), downsampledSide(image.height, factor));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.at(x, y) = image.at(x * factor, y * factor);
    return out;
}

}  // namespace vhost
