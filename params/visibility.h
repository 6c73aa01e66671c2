#pragma once

#include "hostapi/effect_api.h"

namespace vx {

// Hides the option groups that do not apply to "Object Type" and "Blending Mode".
PF_Err updateParameterVisibility(PF_InData* inData, PF_OutData* outData, PF_ParamDef* params[]);

}  // namespace vx
