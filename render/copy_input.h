#pragma once

#include "hostapi/effect_api.h"

namespace vx {

class SuiteHandler;

// The effect's input layer copied into the output world, with the suites of the
// command in progress.
void copyInputToOutput(PF_InData* inData, PF_ParamDef* params[], PF_LayerDef* output, SuiteHandler& suites);

}  // namespace vx
