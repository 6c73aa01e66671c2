/*
 * Draws one pass of the scene: it sets projection and view, borrows the source layer, samples it
 * into a grid of points and draws that grid. The source's size and the sampling steps decide the
 * grid's geometry, so the source must be known before the cells are allocated. The driver field is
 * filled before the point transform is prepared from the grid, and one random generator is handed
 * to transform, sampling and drawing in turn. Pass records what is on loan, so that buildScene can
 * return it from one place whichever step ended early.
 */
#include "scene/build_scene.h"

#include <optional>

#include "core/suite_handler.h"
#include "hostapi/suites.h"
#include "scene/driver_field.h"
#include "scene/emit_scene.h"
#include "scene/point_grid.h"
#include "scene/point_transform.h"
#include "scene/primitives.h"
#include "scene/progress_stages.h"
#include "scene/random.h"
#include "scene/sample_layer.h"
#include "view/camera.h"
#include "view/clip_planes.h"
#include "view/view_setup.h"

namespace vx {

namespace {


// Horizontal and vertical sampling steps, used both to size the grid and to sample the source, so
// both uses must get the same pair.
struct Steps {
    A_long x, y;
};

// Each object type has its own pair of downsample settings; a type without a case here uses the
// grid's pair.
Steps stepsFor(const EffectSettings& s) {
    switch (s.objectType) {
        case ObjectType::Point: return {samplingStep(s.pointXDownsample), samplingStep(s.pointYDownsample)};
        case ObjectType::Sphere: return {samplingStep(s.sphereXDownsample), samplingStep(s.sphereYDownsample)};
        case ObjectType::Surface: return {samplingStep(s.surfaceXDownsample), samplingStep(s.surfaceYDownsample)};
        default: return {samplingStep(s.gridXDownsample), samplingStep(s.gridYDownsample)};
    }
}

// Everything a pass has borrowed, for the teardown after an interrupt or a
// failed allocation. Members are destroyed in reverse order, so the cell handle
// is released while its suite is still held.
struct Pass {
    explicit Pass(PF_InData* in) : inData(in) {}

    PF_InData* inData;

    // Empty until runPass fills it, so that an exception from acquiring the suites is raised
    // inside buildScene's try block.
    std::optional<SuiteHandler> suites;
    PF_ParamDef source{};
    // True only while a successful checkout still has to be checked in.
    bool sourceOut = false;
    std::optional<PointGridHandle> gridHandle;
    SceneList list;

    // The flag drops before the check-in, so giveBack can call this again after runPass has
    // already returned the layer.
    void returnSource() {
        if (!sourceOut) return;
        sourceOut = false;
        PF_CHECKIN_PARAM(inData, &source);
    }

    void giveBack() {
        returnSource();
        if (gridHandle) gridHandle->release();
        closeSceneList(list);
    }
};

void loadProjection(const PF_InData* inData, const CameraSetup& camera, A_long width, A_long height) {
    const double pixelAspect = rationalScaleFactor(inData->pixel_aspect_ratio);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The aspect ratio is that of the picture as shown, not of its pixel counts: 720 x 480 with a
    // pixel aspect of 0.9 gives 1.5 * 0.9 = 1.35.
    gluPerspective(camera.viewAngle, static_cast<double>(width) / static_cast<double>(height) * pixelAspect,
                   kNearPlane, kFarPlane);
}

// The checked-out layer when it has pixels, else the output world at the
// output size (it holds the effect's own input).
SourcePixels sourceOf(const Pass& pass, const PF_LayerDef* output, A_long width, A_long height) {
    // The result points into the borrowed layer's pixels and must not be used once returnSource
    // has run.
    const PF_LayerDef& layer = pass.source.u.ld;
    if (pass.sourceOut && layer.data) {
        return {reinterpret_cast<const uint8_t*>(layer.data), layer.rowbytes, layer.width, layer.height};
    }
    if (!output || !output->data) return {};
    return {reinterpret_cast<const uint8_t*>(output->data), output->rowbytes, width, height};
}

PF_Err runPass(Pass& pass, PF_LayerDef* output, A_long width, A_long height, const EffectSettings& settings,
               const CameraSetup& camera) {
    PF_InData* inData = pass.inData;
    pass.suites.emplace(inData->pica_basicP);

    MaterialColors materials = materialColorsFrom(settings);
    const float sx = rationalScaleFactor(inData->downsample_x);
    const float sy = rationalScaleFactor(inData->downsample_y);
    const Steps steps = stepsFor(settings);

    loadProjection(inData, camera, width, height);
    setUpView(settings, inData, camera.eye, camera.target, camera.rotation);

    // Whatever the host lends goes back, with pixels or without.
    pass.sourceOut = PF_CHECKOUT_PARAM(inData, kLayerToUseParam, inData->current_time, 0, inData->time_scale,
                                       &pass.source) == PF_Err_NONE;
    const SourcePixels source = sourceOf(pass, output, width, height);

    GridGeometry geometry;
    if (!gridGeometryFor(source.width, source.height, steps.x, steps.y, geometry)) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    PointGrid grid;
    // The handle is stored in the pass before it allocates, so giveBack also reaches it when
    // allocation fails.
    pass.gridHandle.emplace(pass.suites->handleSuite());
    if (PF_Err err = pass.gridHandle->allocate(geometry, grid)) return err;

    buildDriverField(inData, settings, grid, grid.gridColumns, grid.gridRows);
    if (PF_Err err = PF_PROGRESS(inData, kDriverDoneProgress, kProgressTotal)) return err;

    RandomGenerator random;
    const PointTransform transform = preparePointTransform(settings, sx, sy, width, height, grid, random);
    // Spheres and the Normal blending mode ignore the brightness setting and sample at a fixed
    // 100.
    const float brightness =
        (settings.objectType == ObjectType::Sphere || settings.blendingMode == BlendingMode::Normal) ? 100.0f : settings.brightness;
    sampleLayer(source, steps.x, steps.y, brightness, transform, random, grid);

    // Sampling was the last use of the source pixels, so the layer goes back before the drawing
    // starts.
    pass.returnSource();
    // A nonzero answer from the host ends the pass here; buildScene then releases the cells and
    // passes the answer on.
    if (PF_Err err = PF_PROGRESS(inData, kSampledProgress, kProgressTotal)) return err;

    return emitScene(inData, settings, grid, *pass.gridHandle, materials, random, pass.list);
}

}  // namespace

PF_Err buildScene(PF_InData* inData, PF_LayerDef* output, A_long width, A_long height,
                  const EffectSettings& settings, const CameraSetup& camera) {
    Pass pass(inData);
    PF_Err err;
    try {
        err = runPass(pass, output, width, height, settings, camera);
    } catch (const SuiteUnavailable&) {
        err = PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    // A pass that succeeded has already returned its source layer, and its cell handle goes when
    // `pass` is destroyed.
    if (err != PF_Err_NONE) pass.giveBack();
    return err;
}

}  // namespace vx
