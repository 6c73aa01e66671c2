#include "params/effect_settings.h"
#include "shell/commands.h"

PF_Err paramsSetup(PF_InData* inData, PF_OutData* outData, PF_ParamDef* params[], PF_LayerDef* /*output*/) {
    EffectSettings settings(inData, outData, params);
    return settings.registerParameters();
}
