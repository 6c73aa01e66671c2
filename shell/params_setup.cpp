/*
 * Answers parameter setup through registerParameters, whose result goes back to the host
 * unchanged.
 */
#include "params/effect_settings.h"
#include "shell/commands.h"

namespace vx {

PF_Err paramsSetup(PF_InData* inData, PF_OutData* outData, PF_ParamDef* /*params*/[], PF_LayerDef* /*output*/) {
    return registerParameters(inData, outData);
}

}  // namespace vx
