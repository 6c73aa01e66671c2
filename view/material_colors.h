// The material's colour sliders (percent) as GL colours.
#pragma once

#include "params/effect_settings.h"

namespace vx {

// In GL channel order (blue first), as the layer's pixels are laid out; the cell
// material overwrites parts of them as it goes.
struct MaterialColors {
    float diffuseColor[4];
    float ambientColor[4];
    float specularColor[4];
};

MaterialColors materialColorsFrom(const EffectSettings& settings);

}  // namespace vx
