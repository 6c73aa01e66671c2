#pragma once

#include "hostapi/effect_api.h"

namespace vx {

// Routes one host command to its handler. Unknown commands succeed and touch
// nothing. Never throws: a suite the host cannot supply, an allocation failure
// or any other exception becomes PF_Err_INTERNAL_STRUCT_DAMAGED.
PF_Err dispatchCommand(PF_Cmd cmd, PF_InData* inData, PF_OutData* outData, PF_ParamDef* params[],
                       PF_LayerDef* output, void* extra) noexcept;

}  // namespace vx
