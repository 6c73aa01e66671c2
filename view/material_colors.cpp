/*
 * Scales the percent sliders to fractions without clamping, so 50 becomes 0.5, and stores blue
 * first with alpha fixed at 1.
 */
#include "view/material_colors.h"

namespace vx {

MaterialColors materialColorsFrom(const EffectSettings& s) {
    return MaterialColors{
        {s.diffuseBlue / 100.0f, s.diffuseGreen / 100.0f, s.diffuseRed / 100.0f, 1.0f},
        {s.ambientBlue / 100.0f, s.ambientGreen / 100.0f, s.ambientRed / 100.0f, 1.0f},
        {s.specularBlue / 100.0f, s.specularGreen / 100.0f, s.specularRed / 100.0f, 1.0f},
    };
}

}  // namespace vx
