#include "render/render_frame.h"

#include <cstdio>

#include "core/locked_handle.h"
#include "hostapi/fixed_point.h"
#include "params/effect_settings.h"
#include "params/visibility.h"
#include "platform/gdi_wgl.h"
#include "render/blending_state.h"
#include "render/copy_input.h"
#include "render/dof_blur.h"
#include "render/readback.h"
#include "render/render_guards.h"
#include "scene/build_scene.h"
#include "core/global_data.h"
#include "core/suite_handler.h"

namespace {

constexpr const char* kNoContextMessage = "Unable to get OpenGL context!";

void reportNoContext(PF_InData* inData, PF_OutData* outData) {
    if (inData->utils && inData->utils->ansi.strcpy) {
        PF_STRCPY(inData, outData->return_msg, kNoContextMessage);
    } else {
        std::snprintf(outData->return_msg, sizeof outData->return_msg, "%s", kNoContextMessage);
    }
    // An output left as it was must not pass for a rendered frame.
    outData->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
}

void setQualityHints() {
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POINT_SMOOTH);
}

bool motionBlurApplies(const EffectSettings& settings, const PF_InData* inData) {
    return settings.enableMotionBlur == 1 && (settings.useCompositionsMotionBlur == 0 || inData->shutter_angle != 0);
}

struct Pass {
    PF_InData* inData;
    PF_LayerDef* output;
    OutputSize size;
    EffectSettings& settings;
    float& focalDistance;
    float& aperture;
    RenderSurface& surface;
    A_long frameTime;

    PF_Err build() {
        return buildScene(inData, output, size.width, size.height, settings, focalDistance, aperture,
                          surface.previousDC, surface.previousContext, frameTime);
    }
};

// The main pass is in the colour buffer; the sub-frames follow it at even steps
// over the open part of the frame, all averaged in the accumulation buffer.
PF_Err accumulateSubFrames(Pass& pass, SlotArray& slots) {
    PF_InData* inData = pass.inData;
    EffectSettings& settings = pass.settings;
    int subFrames = static_cast<int>(settings.motionBlurQuality);
    if (subFrames < 0) subFrames = 0;  // a record the host left empty
    const double shutterFraction = settings.useCompositionsMotionBlur == 1
                                       ? fixedToDouble(inData->shutter_angle)
                                       : static_cast<double>(settings.customShutterAngle) / 360.0;
    const float weight = 1.0f / static_cast<float>(subFrames + 1);

    glAccum(GL_ACCUM, weight);
    settings.setParams(slots.refs);
    for (int i = 1; i <= subFrames; ++i) {
        inData->current_time +=
            static_cast<A_long>(static_cast<double>(inData->time_step) / subFrames * shutterFraction);
        ParamsOnLoan loan(inData, slots.refs);
        settings.takeSnapshot();
        const PF_Err err = pass.build();
        loan.giveBack();
        if (err != PF_Err_NONE) return err;
        glAccum(GL_ACCUM, weight);
    }
    settings.depthOfField = 0;
    glClear(GL_COLOR_BUFFER_BIT);
    glAccum(GL_RETURN, 1.0f);
    return PF_Err_NONE;
}

void blurByDepth(A_long width, A_long height, unsigned char* base, const ReadbackLayout& layout,
                 float focalDistance, float aperture) {
    glEnable(GL_DEPTH_TEST);
    auto* depth = reinterpret_cast<float*>(base + layout.depth);
    auto* accumulator = reinterpret_cast<float*>(base + layout.accumulator);
    glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth);
    depthOfFieldBlur(width, height, base + layout.alpha, base + layout.red, base + layout.green, base + layout.blue,
                     depth, accumulator, focalDistance, aperture);
}

}  // namespace

PF_Err renderFrame(PF_InData* inData, PF_OutData* outData, PF_ParamDef* params[], PF_LayerDef* output) {
    SuiteHandler suites(inData->pica_basicP);
    SlotArray slots;
    initSlotArray(slots);
    FrameTimeRestore timeRestore(inData);
    const A_long frameTime = timeRestore.frameTime();

    updateParameterVisibility(inData, outData, params);
    const OutputSize size = outputSize(inData);

    // The scene build's abort teardown finds the surface and context here.
    GlobalData* global = globalDataOf(inData);
    if (!global) return PF_Err_INTERNAL_STRUCT_DAMAGED;
    RenderSurface surface(*global);
    surface.create(size.width, size.height);
    surface.notePrevious();
    if (!surface.makeCurrent()) {
        reportNoContext(inData, outData);
        surface.release();
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    setQualityHints();

    copyInputToOutput(inData, params, output, suites);
    EffectSettings settings(inData, outData, params);
    settings.takeSnapshot();
    setBlendingState(settings);
    // Only glAccum reads the accumulation buffer; clearing it on every frame
    // would touch its memory for nothing.
    const bool motionBlur = motionBlurApplies(settings, inData);
    if (motionBlur) glClear(GL_ACCUM_BUFFER_BIT);

    float focalDistance = 0.0f;
    float aperture = 0.0f;
    Pass pass{inData, output, size, settings, focalDistance, aperture, surface, frameTime};
    PF_Err err = pass.build();
    if (err == PF_Err_NONE && motionBlur) err = accumulateSubFrames(pass, slots);
    if (err != PF_Err_NONE) {
        surface.forgetReleased();
        return err;
    }

    const bool depthOfField = settings.depthOfField == 1;
    ReadbackLayout layout{};
    LockedHandle readback(suites.handleSuite());
    if (!readbackLayout(size.width, size.height, depthOfField, layout) || !readback.allocate(layout.total)) {
        surface.release();
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    auto* base = static_cast<unsigned char*>(readback.data());
    readPlanes(size.width, size.height, base, layout);
    if (depthOfField) blurByDepth(size.width, size.height, base, layout, focalDistance, aperture);
    surface.release();

    packPlanes(size.width, size.height, base + layout.alpha, base + layout.red, base + layout.green,
               base + layout.blue, base + layout.packed);
    transferToOutput(size.width, size.height, base + layout.packed, output);
    readback.reset();
    return PF_Err_NONE;
}
