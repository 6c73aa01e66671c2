// A composition's effect values that would do nothing: a control hidden under
// every object type and blending mode the shot uses, the layer driver on with no
// driver layer, a driver layer with the driver off. Checked here so every front
// end of the shot library says the same.
#pragma once

#include <string>
#include <vector>

#include "composition/composition_model.h"
#include "composition/json_locations.h"

namespace vshot {

// One line per value without effect, each starting "file:line:column: path"
// (without the line and column when no `locations` of a text are given).
std::vector<std::string> ineffectiveSettingsOf(const CompositionModel& file, const JsonLocations* locations = nullptr);

}  // namespace vshot
