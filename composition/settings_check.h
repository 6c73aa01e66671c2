// A composition's effect values that would do nothing: a control hidden under
// every object type and blending mode the shot uses, the layer driver on with no
// driver layer, a driver layer with the driver off. Checked here so every front
// end of the shot library says the same.
#pragma once

#include <string>
#include <vector>

#include "composition/composition_model.h"
#include "composition/json_locations.h"
#include "reference/ineffective_settings.h"

namespace vshot {

// What a front end gave over a composition it made itself (a picture, a clip),
// named as its user typed it: "--set sphereSize=8", "look.json: sphereSize",
// "--driver-layer drive.png".
struct TypedSettings {
    std::vector<vref::GivenSetting> given;  // in the order typed
    std::string driverLayer;                // "" when no driver layer was given
};

// One line per value without effect, each starting "file:line:column: path"
// (without the line and column when no `locations` of a text are given), or,
// with `typed`, naming what the user typed, and only that.
std::vector<std::string> ineffectiveSettingsOf(const CompositionModel& file, const JsonLocations* locations = nullptr,
                                               const TypedSettings* typed = nullptr);

}  // namespace vshot
