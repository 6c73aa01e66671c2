/*
 * Copies the input layer, held in parameter 0, to the output through the host's suite.
 */
#include "render/copy_input.h"

#include "core/suite_handler.h"

namespace vx {

void copyInputToOutput(PF_InData* inData, PF_ParamDef* params[], PF_LayerDef* output, SuiteHandler& suites) {
    suites.worldTransformSuite()->copy(inData->effect_ref, &params[0]->u.ld, output, nullptr, nullptr);
}

}  // namespace vx
