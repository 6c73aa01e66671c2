/*
 * Builds the host's parameter list from the kControls table. For each entry registerParameters
 * zeroes a record, takes the host type from paramTypeOf, lets fillKindFields write the union
 * member for that kind, and passes the record to the host. Controls are appended in table order,
 * so that order decides the index each one gets, and takeSnapshot later reads by control.index.
 */
#include <cstring>

#include "params/controls.h"
#include "params/effect_settings.h"

namespace vx {

namespace {

// Expects a zeroed def: just the fields of one kind are written, and the rest keep their zeros.
void fillKindFields(const Control& control, PF_ParamDef& def) {
    switch (control.kind) {
        case ControlKind::Popup:
            def.u.pd.num_choices = static_cast<A_short>(control.numChoices);
            def.u.pd.dephault = static_cast<A_short>(control.dflt);
            def.u.pd.value = control.dflt;
            def.u.pd.u.namesptr = control.choices;
            break;
        case ControlKind::Layer:
            def.layer_default = control.dflt;
            break;
        case ControlKind::FixedSlider:
            def.u.fd.valid_min = control.validMin;
            def.u.fd.valid_max = control.validMax;
            def.u.fd.slider_min = control.sliderMin;
            def.u.fd.slider_max = control.sliderMax;
            def.u.fd.dephault = control.dflt;
            def.u.fd.value = control.dflt;
            def.u.fd.precision = static_cast<A_short>(control.decimals);
            def.u.fd.display_flags = 0;
            break;
        case ControlKind::Checkbox:
            def.u.bd.value = control.dflt;
            def.u.bd.dephault = control.dflt;
            def.u.bd.u.nameptr = "";
            break;
        case ControlKind::Color:
            def.u.cd.value = control.colorDefault;
            def.u.cd.dephault = control.colorDefault;
            break;
        // Group markers hold no value; type, flags, id and a start's name are enough.
        case ControlKind::GroupStart:
        case ControlKind::GroupEnd:
            break;
    }
}

PF_ParamType paramTypeOf(ControlKind kind) {
    switch (kind) {
        case ControlKind::Popup: return PF_Param_POPUP;
        case ControlKind::Layer: return PF_Param_LAYER;
        case ControlKind::FixedSlider: return PF_Param_FIX_SLIDER;
        case ControlKind::Checkbox: return PF_Param_CHECKBOX;
        case ControlKind::Color: return PF_Param_COLOR;
        case ControlKind::GroupStart: return PF_Param_GROUP_START;
        case ControlKind::GroupEnd: return PF_Param_GROUP_END;
    }
    // Reached only when kind holds a value that is none of the cases above.
    return PF_Param_GROUP_END;
}

}  // namespace

PF_Err registerParameters(PF_InData* inData, PF_OutData* outData) {
    PF_ParamDef def;
    for (const Control& control : kControls) {
        // The host copies the record during the call; one record serves every control.
        std::memset(&def, 0, sizeof def);
        def.param_type = paramTypeOf(control.kind);
        // A group end keeps the empty name left by the memset.
        if (control.kind != ControlKind::GroupEnd) PF_STRCPY(inData, def.name, control.name);
        fillKindFields(control, def);
        def.flags = control.flags;
        // The host matches saved values to controls by this id, so it must stay stable when the
        // table is reordered.
        def.uu.id = control.diskId;
        // -1 appends after the controls already registered.
        PF_Err err = PF_ADD_PARAM(inData, -1, &def);
        // The first refusal ends registration, and num_params is then left unwritten.
        if (err != PF_Err_NONE) return err;
    }
    // Counts index 0, the host's own input layer, as well: 166 controls give 167.
    outData->num_params = kParamCount;
    return PF_Err_NONE;
}

}  // namespace vx
