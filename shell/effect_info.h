// What the effect tells the host about itself, shared by the command handlers
// and the PiPL so the two can never disagree.
#pragma once

#include "hostapi/effect_api.h"

namespace vx {

constexpr A_u_long kEffectVersion = PF_VERSION(2, 0, 0, PF_Stage_DEVELOP, 1);
static_assert(kEffectVersion == 0x00100001, "version word");

constexpr A_long kGlobalOutFlags =
    PF_OutFlag_WIDE_TIME_INPUT | PF_OutFlag_I_USE_SHUTTER_ANGLE | PF_OutFlag_SEND_UPDATE_PARAMS_UI;
constexpr A_long kGlobalOutFlags2 =
    PF_OutFlag2_SUPPORTS_QUERY_DYNAMIC_FLAGS | PF_OutFlag2_I_USE_3D_CAMERA | PF_OutFlag2_I_USE_3D_LIGHTS;
// Asked for again on every dynamic-flag query, whatever the parameters say.
constexpr A_long kDynamicOutFlags2 = PF_OutFlag2_I_USE_3D_CAMERA | PF_OutFlag2_I_USE_3D_LIGHTS;

constexpr const char* kEffectName = "Voxtera";
constexpr const char* kEffectCategory = "Quellmark Media";
constexpr const char* kEffectMatchName = "QLMK Voxtera";
constexpr const char* kEntryPointName = "main";
constexpr const char* kAboutText = "Voxtera  V2.01";

}  // namespace vx
