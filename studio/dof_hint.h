// What the Depth of Field group's values do to the frame: the blur radius the
// plug-in gives a pixel at a few distances from the camera, so that a setting
// that blurs nothing visible is explained on the page.
#pragma once

#include <nlohmann/json.hpp>

#include "composition/composition_model.h"
#include "studio/document.h"

namespace studio {

// The plug-in's blur radius in pixels of a point `distance` pixels before the
// camera (negative: left sharp, the far background), before its cap of 7.
double blurRadiusAt(double distance, double focalDistance, double aperture);

// {state: "off" | "motionBlur" | "on", camera: "effect" or the camera layer's
// name, focalDistance, aperture, depths: [{distance, radius}], subject: the
// distance from the camera to what it looks at, with its radius}. `values` are
// Document::valuesAt's.
nlohmann::json dofHint(const vshot::CompositionModel& c, const OJson& values, double frame);

}  // namespace studio
