#include "render/render_frame.h"

#include <cstdio>

#include "core/global_data.h"
#include "core/locked_handle.h"
#include "core/suite_handler.h"
#include "hostapi/fixed_point.h"
#include "params/effect_settings.h"
#include "params/visibility.h"
#include "platform/gdi_wgl.h"
#include "render/blending_state.h"
#include "render/copy_input.h"
#include "render/dof_blur.h"
#include "render/pixel_threads.h"
#include "render/readback.h"
#include "render/render_guards.h"
#include "render/render_pass.h"

namespace vx {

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

// What every pass of a frame shares.
struct Frame {
    PF_InData* inData;
    PF_LayerDef* output;
    OutputSize size;
    A_long frameTime;
    RenderSurface& surface;
    CameraSetup camera{};  // of the last pass run

    PF_Err pass(const EffectSettings& settings) {
        return renderPass(inData, output, size, settings, frameTime, surface, camera);
    }
};

// The main pass is in the colour buffer; the sub-frames follow it at even steps
// over the open part of the frame, all averaged in the accumulation buffer.
// Each sub-frame computes with its own snapshot of the parameters at its time.
PF_Err accumulateSubFrames(Frame& frame, const EffectSettings& settings, SlotArray& slots) {
    PF_InData* inData = frame.inData;
    int subFrames = static_cast<int>(settings.motionBlurQuality);
    if (subFrames < 0) subFrames = 0;  // a record the host left empty
    const double shutterFraction = settings.useCompositionsMotionBlur == 1
                                       ? fixedToDouble(inData->shutter_angle)
                                       : static_cast<double>(settings.customShutterAngle) / 360.0;
    const float weight = 1.0f / static_cast<float>(subFrames + 1);

    glAccum(GL_ACCUM, weight);
    for (int i = 1; i <= subFrames; ++i) {
        inData->current_time +=
            static_cast<A_long>(static_cast<double>(inData->time_step) / subFrames * shutterFraction);
        ParamsOnLoan loan(inData, slots.refs);
        const PF_Err err = frame.pass(takeSnapshot(slots.refs));
        loan.giveBack();
        if (err != PF_Err_NONE) return err;
        glAccum(GL_ACCUM, weight);
    }
    glClear(GL_COLOR_BUFFER_BIT);
    glAccum(GL_RETURN, 1.0f);
    return PF_Err_NONE;
}

void blurByDepth(A_long width, A_long height, unsigned char* base, const ReadbackLayout& layout,
                 float focalDistance, float aperture) {
    glEnable(GL_DEPTH_TEST);
    auto* depth = reinterpret_cast<float*>(base + layout.depth);
    glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth);
    // The block's last 7N bytes, already touched, hold the blur's sums.
    const BlurScratch scratch{base + layout.scratch, layout.total - layout.scratch};
    depthOfFieldBlur(width, height, base + layout.alpha, base + layout.red, base + layout.green, base + layout.blue,
                     depth, focalDistance, aperture, pixelThreads(), scratch);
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

    // The render fields of the global record hold the surface and context while they exist.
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
    const EffectSettings settings = takeSnapshot(params);
    setBlendingState(settings);
    // Only glAccum reads the accumulation buffer; clearing it on every frame
    // would touch its memory for nothing.
    const bool motionBlur = motionBlurApplies(settings, inData);
    if (motionBlur) glClear(GL_ACCUM_BUFFER_BIT);

    Frame frame{inData, output, size, frameTime, surface};
    PF_Err err = frame.pass(settings);
    if (err == PF_Err_NONE && motionBlur) err = accumulateSubFrames(frame, settings, slots);
    if (err != PF_Err_NONE) return err;

    // A motion-blurred frame is never depth-blurred.
    const bool depthOfField = settings.depthOfField == 1 && !motionBlur;
    ReadbackLayout layout{};
    LockedHandle readback(suites.handleSuite());
    if (!readbackLayout(size.width, size.height, depthOfField, layout) || !readback.allocate(layout.total)) {
        surface.release();
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    auto* base = static_cast<unsigned char*>(readback.data());
    readPlanes(size.width, size.height, base, layout);
    if (depthOfField) blurByDepth(size.width, size.height, base, layout, frame.camera.focalDistance, frame.camera.aperture);
    surface.release();

    packPlanes(size.width, size.height, base + layout.alpha, base + layout.red, base + layout.green,
               base + layout.blue, base + layout.packed);
    transferToOutput(size.width, size.height, base + layout.packed, output);
    readback.reset();
    return PF_Err_NONE;
}

}  // namespace vx
