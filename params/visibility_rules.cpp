#include "params/visibility_rules.h"

namespace {
enum ObjectType : A_long { kPoint = 1, kSphere = 2, kSurface = 3, kGrid = 4, kVerticalLines = 5, kHorizontalLines = 6 };
constexpr A_long kBlendNormal = 1;
constexpr PF_ParamIndex kBrightness = 4, kBlendingMode = 3, kPointOptions = 5, kSphereOptions = 10,
                        kSurfaceOptions = 16, kGridOptions = 20, kMaterial = 85, kLighting = 106;
}  // namespace

void visibilityRules(A_long objectType, A_long blendingMode, VisibilityRule (&rules)[kVisibilityRuleCount]) {
    const bool sphere = objectType == kSphere;
    const bool lit = sphere || objectType == kSurface;
    const bool lines = objectType == kGrid || objectType == kVerticalLines || objectType == kHorizontalLines;
    rules[0] = {kBrightness, blendingMode == kBlendNormal || sphere};
    rules[1] = {kBlendingMode, sphere};
    rules[2] = {kPointOptions, objectType != kPoint};
    rules[3] = {kSphereOptions, !sphere};
    rules[4] = {kSurfaceOptions, objectType != kSurface};
    rules[5] = {kGridOptions, !lines};
    rules[6] = {kMaterial, !lit};
    rules[7] = {kLighting, !lit};
}
