#pragma once

#include "hostapi/effect_api.h"
#include "params/effect_settings.h"

namespace vx {

// Lights spheres and surfaces (composition lights or the effect's own four);
// everything else is drawn unlit. Call with the camera's modelview matrix loaded.
void setUpLighting(EffectSettings settings, PF_InData* inData);

}  // namespace vx
