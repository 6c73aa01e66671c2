// What a control does, from the parameter reference, for the panel: a control's
// help line and a group's tooltip. "" for an index without a control.
#pragma once

#include <string>

namespace studio {

std::string controlDescription(int index);

}  // namespace studio
