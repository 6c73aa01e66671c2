#pragma once

#include "core/vec3.h"
#include "hostapi/effect_api.h"
#include "params/effect_settings.h"

namespace vx {

struct CameraSetup {
    Vec3 eye;
    Vec3 target;
    Vec3 rotation;  // degrees about X, Y, Z
    float viewAngle;  // vertical, degrees
    float focalDistance;
    float aperture;
};

// The camera of one pass: the composition's active camera when there is one and
// "Use Composition Camera" is on, else the effect's own camera controls.
CameraSetup resolveCamera(PF_InData* inData, const EffectSettings& settings);

}  // namespace vx
