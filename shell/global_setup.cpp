#include <cstring>

#include "core/global_data.h"
#include "core/locked_handle.h"
#include "core/suite_handler.h"
#include "shell/commands.h"
#include "shell/effect_info.h"

namespace vx {

PF_Err globalSetup(PF_InData* inData, PF_OutData* outData, PF_ParamDef* /*params*/[], PF_LayerDef* /*output*/) {
    SuiteHandler suites(inData->pica_basicP);
    outData->my_version = kEffectVersion;
    outData->out_flags |= kGlobalOutFlags;
    outData->out_flags2 = kGlobalOutFlags2;

    // Goes back to the host unless the set-up completes, so a failed set-up leaves
    // the host no global data and nothing allocated. Kept, it stays locked until
    // global set-down, so the record's address never moves.
    LockedHandle record(suites.handleSuite());
    auto* global = static_cast<GlobalData*>(record.allocate(sizeof(GlobalData)));
    if (!global) return PF_Err_INTERNAL_STRUCT_DAMAGED;

    // A failed registration only leaves pluginId at 0.
    suites.utilitySuite()->AEGP_RegisterWithAEGP(nullptr, kEffectName, &global->pluginId);

    outData->global_data = record.keep();
    return PF_Err_NONE;
}

}  // namespace vx
