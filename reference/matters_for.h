// What a control matters for: the "Object Type" and "Blending Mode" choices under
// which the plug-in's own visibility rule shows it.
#pragma once

#include <string>
#include <vector>

#include "params/controls.h"

namespace vref {

struct Combination {
    A_long objectType;    // choice number of "Object Type"
    A_long blendingMode;  // choice number of "Blending Mode"
};

// Shown: neither the control nor a group enclosing it is hidden; a group end
// goes with the group it closes.
bool shownUnder(const Control& control, Combination combination);

// Every combination the control is shown under, object types outermost.
std::vector<Combination> mattersFor(const Control& control);

// "every object type and blending mode", "Sphere, Surface", or
// "Point, Surface, Grid, Vertical Lines, Horizontal Lines with Blending Mode Add".
std::string mattersForText(const std::vector<Combination>& combinations);

std::string objectTypeName(A_long choice);
std::string blendingModeName(A_long choice);
int objectTypeCount();
int blendingModeCount();

}  // namespace vref
