// A tiny effect the host tests load: it registers two parameters, borrows a global
// handle, copies the layer of parameter 2 into its output and polls progress.
#include <cstring>

#include "hostapi/effect_api.h"
#include "hostapi/suites.h"

// The bytes the host must find in the library file's "pipl" section.
__attribute__((section("pipl"), used)) static const unsigned char kPipl[] = {'P', 'I', 'P', 'L', 1, 2, 3, 4, 0, 0xFF};

namespace {

// Lives in memory owned by a host handle and is cleared with memset, never constructed, so its
// fields must stay plain data.
struct Fixture {
    AEGP_PluginID pluginId;
    A_long renders;
};

// Gives null when the host has no suite table or refuses the request. The cast is unchecked, so
// the caller must name the Suite type that belongs to the name and version it passes.
template <typename Suite>
const Suite* acquire(PF_InData* in, const char* name, int32_t version) {
    const void* suite = nullptr;
    if (!in->pica_basicP || in->pica_basicP->AcquireSuite(name, version, &suite) != kSPNoError) return nullptr;
    return static_cast<const Suite*>(suite);
}

PF_Err globalSetup(PF_InData* in, PF_OutData* out) {
    auto* handles = acquire<PF_HandleSuite1>(in, kPFHandleSuite, kPFHandleSuiteVersion1);
    auto* utility = acquire<AEGP_UtilitySuite5>(in, kAEGPUtilitySuite, kAEGPUtilitySuiteVersion5);
    if (!handles || !utility) return PF_Err_INTERNAL_STRUCT_DAMAGED;
    PF_Handle handle = handles->host_new_handle(sizeof(Fixture));
    if (!handle) return PF_Err_INTERNAL_STRUCT_DAMAGED;
    auto* fixture = static_cast<Fixture*>(handles->host_lock_handle(handle));
    std::memset(fixture, 0, sizeof *fixture);
    utility->AEGP_RegisterWithAEGP(nullptr, "Fixture", &fixture->pluginId);
    // The handle is stored while still locked. render reads through it without locking, and
    // globalSetdown does the unlocking.
    out->global_data = handle;
    in->pica_basicP->ReleaseSuite(kPFHandleSuite, kPFHandleSuiteVersion1);
    in->pica_basicP->ReleaseSuite(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion5);
    return PF_Err_NONE;
}

PF_Err globalSetdown(PF_InData* in) {
    auto* handles = acquire<PF_HandleSuite1>(in, kPFHandleSuite, kPFHandleSuiteVersion1);
    if (!handles) return PF_Err_INTERNAL_STRUCT_DAMAGED;
    // Setup may have failed before it stored a handle, so a null one is skipped. Otherwise the
    // lock taken in globalSetup is released before the handle is disposed of.
    if (in->global_data) {
        handles->host_unlock_handle(in->global_data);
        handles->host_dispose_handle(in->global_data);
    }
    in->pica_basicP->ReleaseSuite(kPFHandleSuite, kPFHandleSuiteVersion1);
    return PF_Err_NONE;
}

PF_Err paramsSetup(PF_InData* in, PF_OutData* out) {
    PF_ParamDef def;
    char choices[16];
    std::strcpy(choices, "One|Two|Three");
    std::memset(&def, 0, sizeof def);
    def.param_type = PF_Param_POPUP;
    PF_STRCPY(in, def.name, "Choice");
    def.u.pd.num_choices = 3;
    // Popup values count from 1, so 2 selects "Two" and the value 3 that render tests for is
    // "Three".
    def.u.pd.dephault = def.u.pd.value = 2;
    def.u.pd.u.namesptr = choices;
    def.uu.id = 11;
    if (PF_Err err = PF_ADD_PARAM(in, -1, &def)) return err;
    std::memset(choices, 'x', sizeof choices - 1);  // the host must have kept its own copy

    // def is reused, so it is cleared again to keep the popup's fields out of the layer parameter.
    std::memset(&def, 0, sizeof def);
    def.param_type = PF_Param_LAYER;
    PF_STRCPY(in, def.name, "Source");
    def.uu.id = 12;
    if (PF_Err err = PF_ADD_PARAM(in, -1, &def)) return err;
    // Counts the input layer at index 0 as well, which puts the popup at index 1 and the layer
    // parameter at index 2.
    out->num_params = 3;
    return PF_Err_NONE;
}

// Copies the chosen layer (or the input layer) into the output; a popup value of 3
// asks the host to show the message as an error.
PF_Err render(PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_LayerDef* output) {
    auto* world = acquire<PF_WorldTransformSuite1>(in, kPFWorldTransformSuite, kPFWorldTransformSuiteVersion1);
    if (!world) return PF_Err_INTERNAL_STRUCT_DAMAGED;
    PF_ParamDef layer;
    std::memset(&layer, 0, sizeof layer);
    PF_CHECKOUT_PARAM(in, 2, in->current_time, in->time_step, in->time_scale, &layer);
    // With no layer chosen the checked-out definition has no pixels, and the effect's own input,
    // parameter 0, is used. If that has none either, nothing is copied.
    PF_LayerDef* source = layer.u.ld.data ? &layer.u.ld : &params[0]->u.ld;
    if (source->data) world->copy(in->effect_ref, source, output, nullptr, nullptr);
    // Checked in only after the copy, because source may point into layer and its pixels are
    // borrowed until then.
    PF_CHECKIN_PARAM(in, &layer);
    in->pica_basicP->ReleaseSuite(kPFWorldTransformSuite, kPFWorldTransformSuiteVersion1);
    static_cast<Fixture*>(*in->global_data)->renders++;
    // The error is reported through the message and the flag alone; the return value still comes
    // from the progress call.
    if (params[1]->u.pd.value == 3) {
        PF_STRCPY(in, out->return_msg, "Fixture failed");
        out->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
    }
    // Hands back the host's answer to the progress call, so a request to stop becomes the render's
    // result.
    return PF_PROGRESS(in, 1, 1);
}

}  // namespace

// The exported symbol is named main through the asm label, since C++ reserves a function called
// main for the program's entry point. The label has to appear on this declaration, ahead of the
// definition, and default visibility keeps the symbol exported even in a build that hides symbols.
extern "C" __attribute__((visibility("default"))) PF_Err fixtureMain(PF_Cmd cmd, PF_InData* in, PF_OutData* out,
                                                                     PF_ParamDef* params[], PF_LayerDef* output,
                                                                     void*) __asm__("main");

PF_Err fixtureMain(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_LayerDef* output, void*) {
    switch (cmd) {
        case PF_Cmd_ABOUT:
            PF_STRCPY(in, out->return_msg, "Fixture effect");
            return PF_Err_NONE;
        case PF_Cmd_GLOBAL_SETUP:
            return globalSetup(in, out);
        case PF_Cmd_GLOBAL_SETDOWN:
            return globalSetdown(in);
        case PF_Cmd_PARAMS_SETUP:
            return paramsSetup(in, out);
        case PF_Cmd_RENDER:
            return render(in, out, params, output);
        // Commands the fixture does not handle count as success, so the host can send others
        // without an error.
        default:
            return PF_Err_NONE;
    }
}
