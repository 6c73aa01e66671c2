// Settings that will do nothing in the render they were given for: a control
// hidden under every object type and blending mode the render uses, the layer
// driver on with no driver layer, a driver layer with the driver off. Every
// front end (single pictures, presets, composition files) asks here, so they all
// say the same thing.
#pragma once

#include <string>
#include <vector>

#include "reference/matters_for.h"

namespace vref {

struct GivenSetting {
    std::string field;   // settings field name
    std::string origin;  // where the user gave it: "--set sphereSize=8", "shot.json: layers[0].effect.sphereSize"
};

struct RenderUse {
    std::vector<Combination> combinations;  // object type and blending mode of every frame, each once
    bool driverOn = false;                  // Enable Layer Driver on in some frame
    std::string driverOnOrigin;             // where it was turned on; "" when nobody did
    bool driverLayerGiven = false;          // a driver layer in some frame
    std::string driverLayerOrigin;          // where it was given
};

// One line per setting without effect, naming where it was given and why it does
// nothing; in the order given.
std::vector<std::string> ineffectiveSettings(const std::vector<GivenSetting>& given, const RenderUse& use);

// How --strict words the refusal after the warnings.
inline const char* const kStrictRefusal = "--strict: settings without effect are refused; nothing was rendered";

}  // namespace vref
