// The command handlers the shell routes to; each gets the command's records
// exactly as the entry point received them.
#pragma once

#include "hostapi/effect_api.h"

namespace vx {

using CommandHandler = PF_Err (*)(PF_InData* inData, PF_OutData* outData, PF_ParamDef* params[],
                                  PF_LayerDef* output);

PF_Err showAbout(PF_InData* inData, PF_OutData* outData, PF_ParamDef* params[], PF_LayerDef* output);
PF_Err globalSetup(PF_InData* inData, PF_OutData* outData, PF_ParamDef* params[], PF_LayerDef* output);
PF_Err globalSetdown(PF_InData* inData, PF_OutData* outData, PF_ParamDef* params[], PF_LayerDef* output);
PF_Err paramsSetup(PF_InData* inData, PF_OutData* outData, PF_ParamDef* params[], PF_LayerDef* output);
PF_Err queryDynamicFlags(PF_InData* inData, PF_OutData* outData, PF_ParamDef* params[], PF_LayerDef* output);

}  // namespace vx
