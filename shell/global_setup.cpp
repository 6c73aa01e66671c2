#include <cstring>

#include "shell/commands.h"
#include "shell/effect_info.h"
#include "shell/global_data.h"
#include "shell/suite_handler.h"

namespace {

// A global handle that goes back to the host unless the set-up completes, so a
// failed set-up leaves the host no global data and nothing allocated.
struct PendingHandle {
    const PF_HandleSuite1* suite;
    PF_Handle handle;
    bool locked = false;
    bool kept = false;
    ~PendingHandle() {
        if (kept) return;
        if (locked) suite->host_unlock_handle(handle);
        suite->host_dispose_handle(handle);
    }
};

}  // namespace

PF_Err globalSetup(PF_InData* inData, PF_OutData* outData, PF_ParamDef* /*params*/[], PF_LayerDef* /*output*/) {
    SuiteHandler suites(inData->pica_basicP);
    outData->my_version = kEffectVersion;
    outData->out_flags |= kGlobalOutFlags;
    outData->out_flags2 = kGlobalOutFlags2;

    const PF_HandleSuite1* handles = suites.handleSuite();
    PF_Handle handle = handles->host_new_handle(sizeof(GlobalData));
    if (!handle) return PF_Err_INTERNAL_STRUCT_DAMAGED;
    PendingHandle pending{handles, handle};
    // Stays locked until global set-down, so the record's address never moves.
    auto* global = static_cast<GlobalData*>(handles->host_lock_handle(handle));
    if (!global) return PF_Err_INTERNAL_STRUCT_DAMAGED;
    pending.locked = true;
    std::memset(global, 0, sizeof *global);

    // A failed registration only leaves pluginId at 0.
    suites.utilitySuite()->AEGP_RegisterWithAEGP(nullptr, kEffectName, &global->pluginId);

    outData->global_data = handle;
    pending.kept = true;
    return PF_Err_NONE;
}
