// The floor of a render: the same finished vertices drawn in one call from
// vertex arrays into a fresh context of the same size, under the render's own
// camera, lights and blending, then read back as the render reads back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/render_geometry.h"
#include "hostapi/effect_api.h"
#include "params/effect_settings.h"

using namespace vx;

namespace benchrender {

// The four planes (alpha, red, green, blue; GL rows) of one floor frame in
// `planes` (4 x width x height bytes). False when no context could be made current.
bool drawFloor(const EffectSettings& settings, PF_InData* inData, const FloorGeometry& geometry, int width,
               int height, std::vector<uint8_t>& planes);

// GL_RENDERER and GL_VERSION of a context like the floor's.
std::string glRendererName();

}  // namespace benchrender
