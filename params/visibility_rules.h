// Which parameters are hidden for a given "Object Type" and "Blending Mode". The
// visibility update tells the host these flags; the parameter reference reads
// them to say what each control matters for.
#pragma once

#include "params/choices.h"

namespace vx {

struct VisibilityRule {
    PF_ParamIndex index;  // a group's flag sits on its group start
    bool hidden;
};

constexpr int kVisibilityRuleCount = 8;

// In the order the host is told.
void visibilityRules(ObjectType objectType, BlendingMode blendingMode, VisibilityRule (&rules)[kVisibilityRuleCount]);

}  // namespace vx
