#pragma once

#include "hostapi/effect_api.h"
#include "params/effect_settings.h"
#include "view/camera.h"

namespace vx {

// Builds and draws one pass of the scene, seen by `camera`, into the current context.
// Returns 0, 512 when the cell buffers cannot be allocated or a suite is refused, or the
// progress callback's nonzero answer. What the pass borrowed (the source layer, the cell
// buffers, the display list) is given back on every exit; the surface, the context and
// in-data's time are the caller's.
PF_Err buildScene(PF_InData* inData, PF_LayerDef* output, A_long width, A_long height,
                  const EffectSettings& settings, const CameraSetup& camera);

}  // namespace vx
