// The effect's controls as OpenFX parameters, read from the one control table:
// each value control named by its settings field (the name projects, scripts and
// keys use), each group by its own name in camel case with "Group" after it
// ("Point Options": pointOptionsGroup). The two layer controls are clips.
#pragma once

#include <string>

#include "params/controls.h"

namespace OFX {
class ImageEffectDescriptor;
}

namespace vofx {

// The OpenFX name of a control; "" for group ends and layers, which are no parameters.
std::string paramName(const vx::Control& control);

// The clips of the two layer controls, by their settings field.
constexpr const char* kSourceLayerClip = "layerToUse";
constexpr const char* kDriverLayerClip = "driverLayerToUse";

// Every control with its group, label, description as the hint, valid range,
// slider range within it, default and kind.
void describeControls(OFX::ImageEffectDescriptor& desc);

}  // namespace vofx
