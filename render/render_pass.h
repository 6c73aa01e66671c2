// One pass of a frame as the render driver runs it: the camera at in-data's
// current time, then the scene build; a pass that ends early ends the render.
#pragma once

#include "hostapi/effect_api.h"
#include "params/effect_settings.h"
#include "render/render_guards.h"
#include "view/camera.h"

namespace vx {

struct OutputSize;

// Returns what the scene build returns (512 too when a suite the camera needs is
// refused). On a nonzero result in-data's time is `frameTime` again and the
// surface is abandoned: context and surface deleted, the previous context current.
// `camera` is the pass's camera once resolved.
PF_Err renderPass(PF_InData* inData, PF_LayerDef* output, const OutputSize& size, const EffectSettings& settings,
                  A_long frameTime, RenderSurface& surface, CameraSetup& camera);

}  // namespace vx
