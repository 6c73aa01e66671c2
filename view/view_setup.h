#pragma once

#include "core/vec3.h"
#include "hostapi/effect_api.h"
#include "params/effect_settings.h"

namespace vx {

// Clears the buffers, loads the camera's modelview matrix, sets up the lights,
// smooth shading and the base material. Needs the projection loaded first.
void setUpView(EffectSettings settings, PF_InData* inData, Vec3 eye, Vec3 target, Vec3 rotation);

}  // namespace vx
