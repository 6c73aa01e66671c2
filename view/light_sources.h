// The two sources of lights for lit objects. Each configures GL_LIGHT0 upwards
// and answers how many lights it configured.
#pragma once

#include "hostapi/effect_api.h"
#include "params/effect_settings.h"

namespace vx {

constexpr int kMaxLights = 4;

// Up to four light layers of the effect's composition, from the top of the stack.
int configureCompositionLights(const EffectSettings& settings, PF_InData* inData);
// The effect's fixed set of four directional lights.
int configureOwnLights();

}  // namespace vx
