#include "render/render_frame.h"

namespace vx {

// The downsampled size rounded up, a fractional part below 0.0001 dropped.
OutputSize outputSize(const PF_InData* inData) {
    const double w = static_cast<double>(inData->width) * inData->downsample_x.num / inData->downsample_x.den;
    const double h = static_cast<double>(inData->height) * inData->downsample_y.num / inData->downsample_y.den;
    return {static_cast<A_long>(w + 0.9999), static_cast<A_long>(h + 0.9999)};
}

}  // namespace vx
