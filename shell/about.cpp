/*
 * Answers the about command by copying the fixed text into the host's return message.
 */
#include "shell/commands.h"
#include "shell/effect_info.h"

namespace vx {

PF_Err showAbout(PF_InData* inData, PF_OutData* outData, PF_ParamDef* /*params*/[], PF_LayerDef* /*output*/) {
    PF_STRCPY(inData, outData->return_msg, kAboutText);
    return PF_Err_NONE;
}

}  // namespace vx
