#pragma once

#include "hostapi/effect_api.h"
#include "params/effect_settings.h"
#include "platform/gdi_wgl.h"

// Builds and draws one pass of the scene into the current context. Returns 0, 512 when
// the cell buffers cannot be allocated, or the progress callback's nonzero answer; on
// any failure it has already torn the render down (context, surface, borrowed layers,
// current_time).
PF_Err buildScene(PF_InData* inData, PF_LayerDef* output, A_long width, A_long height, EffectSettings& settings,
                  float& focalDistance, float& aperture, HDC& previousDC, HGLRC& previousContext,
                  A_long frameTime);
