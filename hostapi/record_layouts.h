// The host lays its records out as a C compiler does for the target: 8-byte
// pointers on 64-bit Linux, 4-byte ones on 32-bit Windows. Both builds check
// the sizes and offsets they rely on, so a field added or moved shows at once.
#pragma once

#include <cstddef>

#include "hostapi/suites.h"

namespace record_layout {
constexpr bool kWide = sizeof(void*) == 8;
// Takes the 64-bit figure first, then the 32-bit one: pick(72, 56) is 72 where pointers have 8
// bytes. Being constexpr, it can be used in the assertions below.
constexpr std::size_t pick(std::size_t wide, std::size_t narrow) { return kWide ? wide : narrow; }
}  // namespace record_layout

// pick treats every width other than 8 as 4, so other widths are turned away here.
static_assert(sizeof(void*) == 8 || sizeof(void*) == 4, "64-bit Linux or 32-bit Windows");

static_assert(sizeof(PF_RationalScale) == 8 && sizeof(PF_Rect) == 16 && sizeof(PF_Pixel) == 4, "small records");
static_assert(sizeof(A_Time) == 8, "A_Time");
static_assert(sizeof(PF_FixedSliderDef) == 28 && sizeof(PF_ColorDef) == 8, "slider and colour values");
// Two 4-byte numbers, then a pointer: 8 + 8 = 16 or 8 + 4 = 12.
static_assert(sizeof(PF_CheckBoxDef) == record_layout::pick(16, 12), "checkbox value");
static_assert(sizeof(PF_PopupDef) == record_layout::pick(16, 12), "popup value");

// The four pointers account for the 16 bytes between the two sizes.
static_assert(sizeof(PF_LayerDef) == record_layout::pick(72, 56), "PF_LayerDef");
static_assert(offsetof(PF_LayerDef, data) == record_layout::pick(8, 4), "PF_LayerDef.data");
static_assert(offsetof(PF_LayerDef, rowbytes) == record_layout::pick(16, 8), "PF_LayerDef.rowbytes");
static_assert(offsetof(PF_LayerDef, width) == record_layout::pick(20, 12), "PF_LayerDef.width");
static_assert(offsetof(PF_LayerDef, extent_hint) == record_layout::pick(28, 20), "PF_LayerDef.extent_hint");
static_assert(offsetof(PF_LayerDef, pix_aspect_ratio) == record_layout::pick(56, 44), "PF_LayerDef.pix_aspect_ratio");

// The union must not outgrow the layer, or the fields after it in PF_ParamDef would move.
static_assert(sizeof(PF_ParamDefUnion) == sizeof(PF_LayerDef), "the layer is the largest parameter value");
static_assert(sizeof(PF_ParamDef) == record_layout::pick(152, 132), "PF_ParamDef");
// No pointer comes before u, so these offsets are the same in both builds.
static_assert(offsetof(PF_ParamDef, param_type) == 12 && offsetof(PF_ParamDef, name) == 16 &&
                  offsetof(PF_ParamDef, flags) == 48 && offsetof(PF_ParamDef, u) == 56,
              "PF_ParamDef fields");

static_assert(sizeof(PF_InteractCallbacks) == record_layout::pick(32, 16), "PF_InteractCallbacks");
static_assert(sizeof(PF_InData) == record_layout::pick(224, 176), "PF_InData");
static_assert(offsetof(PF_InData, utils) == record_layout::pick(32, 16), "PF_InData.utils");
static_assert(offsetof(PF_InData, effect_ref) == record_layout::pick(40, 20), "PF_InData.effect_ref");
// Six pointers come before this field, four callbacks and two more, so the builds differ by 6 * 4
// = 24 bytes. That gap holds up to global_data.
static_assert(offsetof(PF_InData, current_time) == record_layout::pick(72, 48), "PF_InData.current_time");
static_assert(offsetof(PF_InData, time_scale) == record_layout::pick(88, 64), "PF_InData.time_scale");
static_assert(offsetof(PF_InData, shutter_angle) == record_layout::pick(96, 72), "PF_InData.shutter_angle");
static_assert(offsetof(PF_InData, width) == record_layout::pick(100, 76), "PF_InData.width");
static_assert(offsetof(PF_InData, downsample_x) == record_layout::pick(132, 108), "PF_InData.downsample_x");
static_assert(offsetof(PF_InData, pixel_aspect_ratio) == record_layout::pick(148, 124), "PF_InData.pixel_aspect_ratio");
static_assert(offsetof(PF_InData, global_data) == record_layout::pick(160, 136), "PF_InData.global_data");
// The gap grows from 24 to 40 here: three handles add 12, and 64-bit alignment adds 4 of padding
// after the three sample counts.
static_assert(offsetof(PF_InData, pica_basicP) == record_layout::pick(200, 160), "PF_InData.pica_basicP");

static_assert(sizeof(PF_OutData) == record_layout::pick(368, 344), "PF_OutData");
// The version and name take 4 + 32 = 36 bytes; a 64-bit build pads to 40 to align the pointer.
static_assert(offsetof(PF_OutData, global_data) == record_layout::pick(40, 36), "PF_OutData.global_data");
static_assert(offsetof(PF_OutData, num_params) == record_layout::pick(48, 40), "PF_OutData.num_params");
static_assert(offsetof(PF_OutData, out_flags) == record_layout::pick(96, 72), "PF_OutData.out_flags");
static_assert(offsetof(PF_OutData, return_msg) == record_layout::pick(100, 76), "PF_OutData.return_msg");
// The message takes 256 bytes and two numbers follow it: 100 + 256 + 8 = 364, or 76 + 264 = 340.
static_assert(offsetof(PF_OutData, out_flags2) == record_layout::pick(364, 340), "PF_OutData.out_flags2");

// Checks the number of functions, not their order.
static_assert(sizeof(PF_HandleSuite1) == 5 * sizeof(void*), "PF_HandleSuite1: five functions");
