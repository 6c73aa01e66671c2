#include "core/locked_handle.h"
#include "core/suite_handler.h"
#include "shell/commands.h"

namespace vx {

PF_Err globalSetdown(PF_InData* inData, PF_OutData* /*outData*/, PF_ParamDef* /*params*/[],
                     PF_LayerDef* /*output*/) {
    if (!inData->global_data) return PF_Err_NONE;
    SuiteHandler suites(inData->pica_basicP);
    // The render fields own nothing between renders: freeing the block is all.
    LockedHandle record(suites.handleSuite(), inData->global_data);
    record.reset();
    return PF_Err_NONE;
}

}  // namespace vx
