// How a host puts its layers together into a composition frame: premultiplied
// 8-bit pixels, each layer blended onto what lies below it.
#pragma once

#include "host/host.h"

namespace vhost {

// One layer's pixel `above` blended onto `below`, both premultiplied, rounded to
// the nearest value once per channel. Every mode keeps the "over" alpha; colour
// outside the layers' overlap comes through as "over" does.
PF_Pixel blendPixel(PF_Pixel below, PF_Pixel above, BlendingMode mode);

// `layer` blended onto `frame` with its top-left pixel at (left, top); what lies
// outside the frame is cut off. `opacity` in percent scales every channel of the
// layer's pixels first (rounded to the nearest value), as a host applies a layer's
// opacity before its blend.
void blendLayer(Image& frame, const Image& layer, int left, int top, BlendingMode mode, double opacity);

// Point-sampled at 1/factor, as the host lends layers at a downsampled render.
Image downsampled(const Image& image, int factor);

}  // namespace vhost
