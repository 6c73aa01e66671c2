// The library's one exported function. The host looks it up by the name "main".
#include <type_traits>

#include "hostapi/effect_api.h"
#include "shell/dispatch.h"

// ELF: the symbol itself is called "main". Windows: voxtera.def exports it as
// "main", since a symbol "_main" would pull in the C runtime's program start-up.
#ifdef _WIN32
#define VOXTERA_SYMBOL_MAIN
#else
#define VOXTERA_SYMBOL_MAIN __asm__("main")
#endif

extern "C" __attribute__((visibility("default"))) PF_Err voxteraEntryPoint(PF_Cmd cmd, PF_InData* inData,
                                                                           PF_OutData* outData,
                                                                           PF_ParamDef* params[],
                                                                           PF_LayerDef* output, void* extra)
    VOXTERA_SYMBOL_MAIN;

PF_Err voxteraEntryPoint(PF_Cmd cmd, PF_InData* inData, PF_OutData* outData, PF_ParamDef* params[],
                         PF_LayerDef* output, void* extra) {
    return vx::dispatchCommand(cmd, inData, outData, params, output, extra);
}

static_assert(std::is_same<decltype(&voxteraEntryPoint), PF_EntryPoint>::value, "the host's entry-point signature");
