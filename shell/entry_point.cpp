// The library's one exported function. The host looks it up by the name "main".
#include <type_traits>

#include "hostapi/effect_api.h"
#include "shell/dispatch.h"

extern "C" __attribute__((visibility("default"))) PF_Err voxteraEntryPoint(PF_Cmd cmd, PF_InData* inData,
                                                                           PF_OutData* outData,
                                                                           PF_ParamDef* params[],
                                                                           PF_LayerDef* output, void* extra)
    __asm__("main");

PF_Err voxteraEntryPoint(PF_Cmd cmd, PF_InData* inData, PF_OutData* outData, PF_ParamDef* params[],
                         PF_LayerDef* output, void* extra) {
    return dispatchCommand(cmd, inData, outData, params, output, extra);
}

static_assert(std::is_same<decltype(&voxteraEntryPoint), PF_EntryPoint>::value, "the host's entry-point signature");
