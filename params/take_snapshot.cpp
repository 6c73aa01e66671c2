/*
 * Copies host parameter values into an EffectSettings, driven by kControls: control.index picks
 * the record to read, and control.field gives the type and byte offset to write. Entries of type
 * None are skipped.
 */
#include <cstring>

#include "hostapi/fixed_point.h"
#include "params/controls.h"
#include "params/effect_settings.h"

namespace vx {

namespace {

// Writes sizeof(T) bytes at the offset, so T must match the member's size or its neighbours are
// overwritten.
template <typename T>
void store(EffectSettings& settings, std::size_t offset, T value) {
    std::memcpy(reinterpret_cast<char*>(&settings) + offset, &value, sizeof value);
}

}  // namespace

EffectSettings takeSnapshot(PF_ParamDef* const* params) {
    EffectSettings settings;
    for (const Control& control : kControls) {
        const std::size_t offset = control.field.offset;
        PF_ParamDef& param = *params[control.index];
        switch (control.field.type) {
            case FieldType::None:
                break;
            case FieldType::Int32:
                // Both kinds end up as an A_long but sit in different union members.
                store<A_long>(settings, offset,
                              control.kind == ControlKind::Popup ? param.u.pd.value : param.u.bd.value);
                break;
            case FieldType::Float:
                // Sliders are 16.16 fixed point: a raw 98304 becomes 1.5f.
                store<float>(settings, offset, static_cast<float>(fixedToDouble(param.u.fd.value)));
                break;
            case FieldType::Layer:
                store<PF_LayerDef*>(settings, offset, &param.u.ld);
                break;
            case FieldType::ColorBytes: {
                const PF_Pixel& color = param.u.cd.value;
                // One offset serves three members, so the fog red, green and blue bytes must stay
                // adjacent and in this order.
                const uint8_t bytes[3] = {color.red, color.green, color.blue};
                std::memcpy(reinterpret_cast<char*>(&settings) + offset, bytes, sizeof bytes);
                break;
            }
        }
    }
    return settings;
}

}  // namespace vx
