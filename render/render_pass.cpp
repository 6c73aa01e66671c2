/*
 * Resolves the camera for in-data's current time and builds the scene with it. A refused suite
 * becomes an error code, and any nonzero code restores the time and abandons the surface before it
 * is returned, so the caller can simply return too.
 */
#include "render/render_pass.h"

#include "core/suite_handler.h"
#include "render/render_frame.h"
#include "scene/build_scene.h"

namespace vx {

PF_Err renderPass(PF_InData* inData, PF_LayerDef* output, const OutputSize& size, const EffectSettings& settings,
                  A_long frameTime, RenderSurface& surface, CameraSetup& camera) {
    PF_Err err;
    try {
        camera = resolveCamera(inData, settings);
        err = buildScene(inData, output, size.width, size.height, settings, camera);
    } catch (const SuiteUnavailable&) {
        err = PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    if (err != PF_Err_NONE) {
        inData->current_time = frameTime;
        surface.abandon();
    }
    return err;
}

}  // namespace vx
