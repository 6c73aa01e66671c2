#pragma once

#include "params/effect_settings.h"

namespace vx {

// Depth and blend state of every pass, from "Blending Mode" and "Object Type".
void setBlendingState(const EffectSettings& settings);

}  // namespace vx
