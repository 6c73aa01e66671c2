// What a control matters for: the "Object Type" and "Blending Mode" choices under
// which the plug-in's own visibility rule shows it.
#pragma once

#include <string>
#include <vector>

#include "params/controls.h"

namespace vref {

struct Combination {
    vx::ObjectType objectType;
    vx::BlendingMode blendingMode;
};

// Shown: neither the control nor a group enclosing it is hidden; a group end
// goes with the group it closes.
bool shownUnder(const vx::Control& control, Combination combination);

// Every combination the control is shown under, object types outermost.
std::vector<Combination> mattersFor(const vx::Control& control);

// "every object type and blending mode", "Sphere, Surface", or
// "Point, Surface, Grid, Vertical Lines, Horizontal Lines with Blending Mode Add".
std::string mattersForText(const std::vector<Combination>& combinations);

// The names as the popups show them.
std::string objectTypeName(vx::ObjectType type);
std::string blendingModeName(vx::BlendingMode mode);

// Every "Blending Mode" choice, in choice order.
std::vector<vx::BlendingMode> blendingModes();

}  // namespace vref
