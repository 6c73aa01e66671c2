/*
 * ORs the camera and light flags into out_flags2, so bits already set there survive.
 */
#include "shell/commands.h"
#include "shell/effect_info.h"

namespace vx {

PF_Err queryDynamicFlags(PF_InData* /*inData*/, PF_OutData* outData, PF_ParamDef* /*params*/[],
                         PF_LayerDef* /*output*/) {
    outData->out_flags2 |= kDynamicOutFlags2;
    return PF_Err_NONE;
}

}  // namespace vx
