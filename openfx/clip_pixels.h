// Pictures between the OpenFX host's images and the stand-in host. The effect is
// 8-bit inside: 16-bit and float images are converted here, at the boundary, and
// OpenFX rows (bottom row first, any bounds) become the host's (top row first).
#pragma once

#include "host/host.h"
#include "media/image_io.h"
#include "ofxCore.h"

namespace OFX {
class Image;
}

namespace vofx {

// A layer as the stand-in host keeps it (premultiplied) of `fullWidth` x
// `fullHeight` pixels, from the host's image of the region `rod` (pixel
// coordinates at the render scale) taken at 1 / `downsample`: each of its pixels
// repeated over downsample x downsample, so the stand-in host's own point
// sampling at that downsample gives back exactly the host's pixels. Pixels
// outside the image's bounds are transparent. Straight input is premultiplied.
vhost::ImagePtr layerFromImage(const OFX::Image& image, const OfxRectI& rod, int fullWidth, int fullHeight,
                               int downsample, bool straight);

// Writes `picture` (top row first, covering `rod`) into `out` over `window`, as
// straight or premultiplied colour, at the image's depth.
void writeImage(const vhost::Image& picture, const OfxRectI& rod, const OfxRectI& window, bool straight,
                OFX::Image& out);

}  // namespace vofx
