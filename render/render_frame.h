/*
 * Declares the call that renders one frame into the output world, and its size type.
 */
#pragma once

#include "hostapi/effect_api.h"

namespace vx {

struct OutputSize {
    A_long width;
    A_long height;
};

OutputSize outputSize(const PF_InData* inData);
PF_Err renderFrame(PF_InData* inData, PF_OutData* outData, PF_ParamDef* params[], PF_LayerDef* output);

}  // namespace vx
