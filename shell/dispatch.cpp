#include "shell/dispatch.h"

#include <new>

#include "core/suite_handler.h"
#include "params/visibility.h"
#include "render/render_frame.h"
#include "shell/commands.h"

namespace vx {

namespace {

// Whichever parameter changed, the visible groups follow the current values.
PF_Err userChangedParam(PF_InData* inData, PF_OutData* outData, PF_ParamDef* params[], PF_LayerDef* /*output*/) {
    return updateParameterVisibility(inData, outData, params);
}

constexpr int kCommandTableSize = PF_Cmd_QUERY_DYNAMIC_FLAGS + 1;

// Indexed by command code; a null entry is a command the effect does not answer.
constexpr CommandHandler kCommandTable[kCommandTableSize] = {
    /* 0  PF_Cmd_ABOUT */ showAbout,
    /* 1  PF_Cmd_GLOBAL_SETUP */ globalSetup,
    /* 2 */ nullptr,
    /* 3  PF_Cmd_GLOBAL_SETDOWN */ globalSetdown,
    /* 4  PF_Cmd_PARAMS_SETUP */ paramsSetup,
    /* 5 */ nullptr,
    /* 6 */ nullptr,
    /* 7 */ nullptr,
    /* 8 */ nullptr,
    /* 9 */ nullptr,
    /* 10 */ nullptr,
    /* 11 PF_Cmd_RENDER */ renderFrame,
    /* 12 */ nullptr,
    /* 13 PF_Cmd_USER_CHANGED_PARAM */ userChangedParam,
    /* 14 */ nullptr,
    /* 15 PF_Cmd_EVENT */ nullptr,
    /* 16 */ nullptr,
    /* 17 */ nullptr,
    /* 18 PF_Cmd_QUERY_DYNAMIC_FLAGS */ queryDynamicFlags,
};
static_assert(PF_Cmd_ABOUT == 0 && PF_Cmd_GLOBAL_SETUP == 1 && PF_Cmd_GLOBAL_SETDOWN == 3 &&
                  PF_Cmd_PARAMS_SETUP == 4 && PF_Cmd_RENDER == 11 && PF_Cmd_USER_CHANGED_PARAM == 13 &&
                  PF_Cmd_EVENT == 15 && PF_Cmd_QUERY_DYNAMIC_FLAGS == 18,
              "the table's rows follow the command codes");

CommandHandler handlerFor(PF_Cmd cmd) {
    if (cmd < 0 || cmd >= kCommandTableSize) return nullptr;
    return kCommandTable[cmd];
}

}  // namespace

PF_Err dispatchCommand(PF_Cmd cmd, PF_InData* inData, PF_OutData* outData, PF_ParamDef* params[],
                       PF_LayerDef* output, void* /*extra*/) noexcept {
    CommandHandler handler = handlerFor(cmd);
    if (!handler) return PF_Err_NONE;
    // Nothing may unwind into the host.
    try {
        return handler(inData, outData, params, output);
    } catch (const SuiteUnavailable&) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    } catch (const std::bad_alloc&) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    } catch (...) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}

}  // namespace vx
