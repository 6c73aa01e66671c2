#include "params/visibility.h"

#include "core/global_data.h"
#include "core/suite_handler.h"
#include "params/effect_settings.h"
#include "params/visibility_rules.h"

namespace vx {

namespace {

struct EffectRef {
    const AEGP_EffectSuite1* suite;
    AEGP_EffectRefH handle = nullptr;
    ~EffectRef() {
        if (handle) suite->AEGP_DisposeEffect(handle);
    }
};

struct StreamRef {
    const AEGP_StreamSuite4* suite;
    AEGP_StreamRefH handle = nullptr;
    ~StreamRef() {
        if (handle) suite->AEGP_DisposeStream(handle);
    }
};

void applyVisibility(PF_InData* inData, PF_ParamDef* params[]) {
    const EffectSettings settings = takeSnapshot(params);
    VisibilityRule rules[kVisibilityRuleCount];
    visibilityRules(settings.objectType, settings.blendingMode, rules);

    const GlobalData* global = globalDataOf(inData);
    const AEGP_PluginID pluginId = global ? global->pluginId : 0;

    // Every suite is in hand before the first host object is: a refused suite
    // then leaves nothing behind to dispose.
    SuiteHandler suites(inData->pica_basicP);
    const AEGP_PFInterfaceSuite1* pfInterface = suites.pfInterfaceSuite();
    const AEGP_StreamSuite4* streamSuite = suites.streamSuite();
    const AEGP_DynamicStreamSuite3* dynamicStreams = suites.dynamicStreamSuite();
    EffectRef effect{suites.effectSuite()};

    pfInterface->AEGP_GetNewEffectForEffect(pluginId, inData->effect_ref, &effect.handle);
    if (!effect.handle) return;
    for (const VisibilityRule& rule : rules) {
        StreamRef stream{streamSuite};
        streamSuite->AEGP_GetNewEffectStreamByIndex(pluginId, effect.handle, rule.index, &stream.handle);
        if (!stream.handle) continue;
        dynamicStreams->AEGP_SetDynamicStreamFlag(stream.handle, AEGP_DynStreamFlag_HIDDEN, false, rule.hidden);
    }
}

}  // namespace

PF_Err updateParameterVisibility(PF_InData* inData, PF_OutData* /*outData*/, PF_ParamDef* params[]) {
    // Showing and hiding is cosmetic: it never fails the command that asked for it.
    try {
        applyVisibility(inData, params);
    } catch (...) {
    }
    return PF_Err_NONE;
}

}  // namespace vx
