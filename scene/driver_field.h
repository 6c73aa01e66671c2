// The layer driver: one channel of a second layer, sampled on the point grid,
// adjusted by brightness and contrast, smoothed and scaled to 0 .. 1.
#pragma once

#include "hostapi/effect_api.h"
#include "params/effect_settings.h"
#include "scene/point_grid.h"

namespace vx {

// Fills grid.driver over the whole grid (zeros when the driver is off or has no
// pixels). The driver layer goes back to the host before it returns.
void buildDriverField(PF_InData* inData, const EffectSettings& settings, PointGrid& grid, A_long gridColumns,
                      A_long gridRows);

// One smoothing pass: every cell becomes the weighted mean of its neighbourhood,
// read from `driver`, written to `scratch`, then copied back into `driver`.
void smoothDriverField(float* scratch, float* driver, A_long gridColumns, A_long gridRows);

}  // namespace vx
