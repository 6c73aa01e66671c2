/*
 * Builds the position-coded pictures and zeroed parameter definitions that the host tests feed in
 * and compare against.
 */
#include "tests/host/host_test_support.h"

#include <cmath>

#include "hostapi/fixed_point.h"

PF_Pixel codedPixel(int x, int y, int frame) {
    // The casts wrap at 256, so x = 300 gives red 44; pixels 256 apart look alike.
    return PF_Pixel{255, uint8_t(x), uint8_t(y), uint8_t(frame)};
}

vhost::ImagePtr codedImage(int width, int height, int frame) {
    auto image = std::make_shared<vhost::Image>(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image->at(x, y) = codedPixel(x, y, frame);
    return image;
}

PF_ParamDef layerDefinition() {
    PF_ParamDef def;
    // Fields not set below read as zero, not stack garbage.
    std::memset(&def, 0, sizeof def);
    def.param_type = PF_Param_LAYER;
    return def;
}

PF_ParamDef sliderDefinition(double value) {
    PF_ParamDef def;
    std::memset(&def, 0, sizeof def);
    def.param_type = PF_Param_FIX_SLIDER;
    def.u.fd.value = def.u.fd.dephault = fixedRounded(value);
    return def;
}
