#pragma once

#include <cstdint>

#include "hostapi/effect_api.h"

// Blurs the four byte planes in place by each pixel's distance from the focal
// plane. `depth` (N floats of depth-buffer values) is overwritten with radii;
// `accumulator` is N floats of scratch.
void depthOfFieldBlur(A_long width, A_long height, uint8_t* alpha, uint8_t* red, uint8_t* green, uint8_t* blue,
                      float* depth, float* accumulator, float focalDistance, float aperture);
