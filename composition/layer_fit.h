// Framing a layer of any size: the anchor at the layer's centre and the effect's
// own camera straight in front of it, far enough that the untransformed layer
// fills the frame's height exactly (and its width, with square pixels).
#pragma once

#include <string>
#include <vector>

#include "composition/param_catalog.h"

namespace vshot {

struct FittedValue {
    const ParamInfo* param;  // a number of `catalog`
    double value;
};

// The values of anchorX/Y/Z, cameraPositionX/Y/Z and pointOfInterestX/Y/Z for a
// layer of `width` x `height` pixels seen with `viewAngle` (vertical, degrees).
// "Position" stays a move of the camera on top of this, as it always is.
// ShotInputError when a value falls outside its control's range (a very tall
// layer under a narrow view angle).
std::vector<FittedValue> fitToLayer(const ParamCatalog& catalog, int width, int height, double viewAngle);

// The layer the registered defaults frame (saved projects rely on them).
constexpr int kDefaultsFrameWidth = 720;
constexpr int kDefaultsFrameHeight = 480;

// The fields fitToLayer sets, in its order.
const std::vector<std::string>& fittedFields();

}  // namespace vshot
