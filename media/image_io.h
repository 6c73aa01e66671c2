// Pictures between files and the host. Files hold straight (unassociated) alpha;
// the host keeps colour premultiplied by alpha, as a compositing host does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"
#include "media/png/png_file.h"
#include "media/rgb.h"

namespace vmedia {

// 8-bit red, green, blue, alpha, top row first.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// Decodes any picture stb_image reads (PNG through media/png: 16-bit PNG is
// rounded to 8 bits, with a note on stderr once a process); ReadError naming the file and the decoder's reason.
RgbaImage loadImage(const std::string& path);

// loadImage's picture premultiplied, as the host keeps layers: the usual PNG's
// rows go straight into it, without a straight-alpha picture between.
vhost::Image loadPremultiplied(const std::string& path);

// round(c * a / 255) per colour channel.
vhost::Image premultiply(const RgbaImage& straight);
// round(c * 255 / a), clamped to 255; fully transparent pixels become 0,0,0,0.
RgbaImage unpremultiply(const vhost::Image& premultiplied);
// The host's bytes unchanged, only reordered to RGBA.
RgbaImage premultipliedBytes(const vhost::Image& premultiplied);
// Premultiplied colour over an opaque background: c + round(bg * (255 - a) / 255), clamped.
RgbaImage flattenOver(const vhost::Image& premultiplied, Rgb background);

// Which bytes a rendered frame is written as: straight alpha (for compositing
// elsewhere), the host's premultiplied bytes, or flattened over a colour.
enum class PixelForm { Straight, Premultiplied, OverBackground };
// The one conversion every writer of frames uses; `background` for OverBackground.
RgbaImage filePixels(const vhost::Image& frame, PixelForm form, Rgb background = {});

// Compression 0 (none) to 9 (tightest, slowest); the default is fast.
std::vector<uint8_t> encodePng(const RgbaImage& image, int compression = kDefaultPngCompression);
// The PNG of filePixels(frame, form, background), the same bytes, without that
// picture made whole first: a large frame's rows are converted in the threads
// that deflate them.
std::vector<uint8_t> encodeFramePng(const vhost::Image& frame, PixelForm form, Rgb background,
                                    int compression = kDefaultPngCompression);

}  // namespace vmedia
