// Small helpers the host tests share.
#pragma once

#include <cstring>

#include "host/host.h"

template <typename Suite>
const Suite* acquireSuite(vhost::Host& host, const char* name, int32_t version) {
    const void* suite = nullptr;
    if (host.inData().pica_basicP->AcquireSuite(name, version, &suite) != kSPNoError) return nullptr;
    return static_cast<const Suite*>(suite);
}

// A picture whose every pixel tells its position and the frame it belongs to.
vhost::ImagePtr codedImage(int width, int height, int frame);
PF_Pixel codedPixel(int x, int y, int frame);

PF_ParamDef layerDefinition();
PF_ParamDef sliderDefinition(double value);
