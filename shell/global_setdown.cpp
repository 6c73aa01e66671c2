#include "shell/commands.h"
#include "shell/suite_handler.h"

PF_Err globalSetdown(PF_InData* inData, PF_OutData* /*outData*/, PF_ParamDef* /*params*/[],
                     PF_LayerDef* /*output*/) {
    if (!inData->global_data) return PF_Err_NONE;
    SuiteHandler suites(inData->pica_basicP);
    const PF_HandleSuite1* handles = suites.handleSuite();
    // The render fields own nothing between renders: freeing the block is all.
    handles->host_unlock_handle(inData->global_data);
    handles->host_dispose_handle(inData->global_data);
    return PF_Err_NONE;
}
