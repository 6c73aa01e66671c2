/*
 * Maps the object type and blending mode to one hidden flag per dependent parameter or group. All
 * eight slots are filled on each call, since the caller walks the whole array.
 */
#include "params/visibility_rules.h"

namespace vx {

void visibilityRules(ObjectType objectType, BlendingMode blendingMode, VisibilityRule (&rules)[kVisibilityRuleCount]) {
    const bool sphere = objectType == ObjectType::Sphere;
    const bool lit = sphere || objectType == ObjectType::Surface;
    // A Sphere hides this in any blending mode; other types hide it just for Normal.
    rules[0] = {kBrightnessParam, blendingMode == BlendingMode::Normal || sphere};
    rules[1] = {kBlendingModeParam, sphere};
    rules[2] = {kPointOptionsGroup, objectType != ObjectType::Point};
    rules[3] = {kSphereOptionsGroup, !sphere};
    rules[4] = {kSurfaceOptionsGroup, objectType != ObjectType::Surface};
    rules[5] = {kGridOptionsGroup, !isLineType(objectType)};
    rules[6] = {kMaterialGroup, !lit};
    rules[7] = {kLightingGroup, !lit};
}

}  // namespace vx
