// What a control does, in a sentence or two, for the panel's tooltips and help
// lines. "" where no description is known.
#pragma once

#include <string>

namespace studio {

std::string controlDescription(const std::string& field);

}  // namespace studio
