/*
 * Replays a render step by step and records the time and resident memory of each step.
 * profileStages sets up the scene, runs the steps and turns an exception into text in the profile.
 * The order follows what each step needs: a current context before GL calls, cell buffers before
 * the driver field and sampling, sampled cells before drawing, and the read-back before the
 * context goes. Packing works on plain memory and can come last.
 */
#include "bench/render_stages.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>

#include "bench/render_memory.h"
#include "bench/render_scene.h"
#include "core/suite_handler.h"
#include "params/visibility.h"
#include "platform/gdi_wgl.h"
#include "render/copy_input.h"
#include "render/dib_section.h"
#include "render/pixel_format.h"
#include "render/readback.h"
#include "render/render_frame.h"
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

using namespace vx;

namespace benchrender {

namespace {

// Charges the time since the previous call to the name given now, so a stage is named at its end.
// It writes into the caller's profile by reference, which must outlive it.
class StageClock {
public:
    explicit StageClock(StageProfile& profile) : profile_(profile), last_(now()) { profile_.startMB = residentMB(); }

    void stage(const char* name) {
        // The time is taken before the name is stored and memory is read, so neither counts
        // towards the stage being closed.
        const auto t = now();
        // Stages beyond kMaxStages are dropped, but the clock still restarts, so their time is not
        // added to a later one.
        if (profile_.count < kMaxStages) {
            const int k = profile_.count++;
            std::snprintf(profile_.names[k], sizeof profile_.names[k], "%s", name);
            profile_.ms[k] = std::chrono::duration<double, std::milli>(t - last_).count();
            profile_.residentMB[k] = residentMB();
        }
        last_ = now();  // the memory reading is not part of the next stage
    }

private:
    static std::chrono::steady_clock::time_point now() { return std::chrono::steady_clock::now(); }
    StageProfile& profile_;
    std::chrono::steady_clock::time_point last_;
};

// The default case serves Grid and any type not listed, unlike finishedGeometry, which throws for
// those.
A_long stepXOf(const EffectSettings& s) {
    switch (s.objectType) {
        case ObjectType::Point: return samplingStep(s.pointXDownsample);
        case ObjectType::Sphere: return samplingStep(s.sphereXDownsample);
        case ObjectType::Surface: return samplingStep(s.surfaceXDownsample);
        default: return samplingStep(s.gridXDownsample);
    }
}

A_long stepYOf(const EffectSettings& s) {
    switch (s.objectType) {
        case ObjectType::Point: return samplingStep(s.pointYDownsample);
        case ObjectType::Sphere: return samplingStep(s.sphereYDownsample);
        case ObjectType::Surface: return samplingStep(s.surfaceYDownsample);
        default: return samplingStep(s.gridYDownsample);
    }
}

void runStages(EffectScene& scene, bool useList, StageProfile& profile) {
    PF_InData* in = &scene.host.inData();
    PF_OutData* out = &scene.host.outData();
    PF_ParamDef** params = scene.host.paramArray();
    PF_LayerDef* output = &scene.host.outputWorld();
    const OutputSize size = outputSize(in);

    StageClock clock(profile);
    SuiteHandler suites(in->pica_basicP);
    updateParameterVisibility(in, out, params);
    clock.stage("visibility update");

    // Held by pointer so that the surface can be released inside a timed stage below rather than
    // at the end of the function.
    auto surface = std::make_unique<DibSection>();
    surface->create(size.width, size.height, 24);
    HDC dc = surface->dc()->hdc();
    setOffscreenPixelFormat(dc);
    HGLRC context = wglCreateContext(dc);
    if (!context || !wglMakeCurrent(dc, context)) throw std::runtime_error("no GL context");
    clock.stage("surface, context, make current");

    // Must come before the source is chosen, because sampling falls back to the output's pixels
    // when no layer can be checked out.
    copyInputToOutput(in, params, output, suites);
    clock.stage("input copy to output");

    EffectSettings settings = takeSnapshot(params);
    setRenderState(settings);
    // Clears only the accumulation buffer.
    glClear(GL_ACCUM_BUFFER_BIT);
    clock.stage("snapshot, state, accum clear");

    MaterialColors materials = materialColorsFrom(settings);
    const CameraSetup camera = resolveCamera(in, settings);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(camera.viewAngle,
                   double(size.width) / double(size.height) * rationalScaleFactor(in->pixel_aspect_ratio),
                   kNearPlane, kFarPlane);
    setUpView(settings, in, camera.eye, camera.target, camera.rotation);
    clock.stage("camera, projection, view (clears)");

    PF_ParamDef sourceParam{};
    const bool sourceOut = PF_CHECKOUT_PARAM(in, kLayerToUseParam, in->current_time, 0, in->time_scale, &sourceParam) == PF_Err_NONE;
    SourcePixels source{reinterpret_cast<const uint8_t*>(output->data), output->rowbytes, size.width, size.height};
    // A successful checkout can still carry no pixels, so both are tested before the layer
    // replaces the fallback. The layer brings its own row size and dimensions, and the grid below
    // is laid out from those rather than from the output size.
    if (sourceOut && sourceParam.u.ld.data)
        source = {reinterpret_cast<const uint8_t*>(sourceParam.u.ld.data), sourceParam.u.ld.rowbytes,
                  sourceParam.u.ld.width, sourceParam.u.ld.height};
    GridGeometry geometry;
    if (!gridGeometryFor(source.width, source.height, stepXOf(settings), stepYOf(settings), geometry))
        throw std::runtime_error("grid does not fit");
    PointGrid grid;
    PointGridHandle gridHandle(suites.handleSuite());
    if (gridHandle.allocate(geometry, grid) != PF_Err_NONE) throw std::runtime_error("no cell buffers");
    clock.stage("cell buffers: allocate + zero");

    // Runs on the freshly allocated cells and before the point transform is prepared, which is
    // given the same grid.
    buildDriverField(in, settings, grid, grid.gridColumns, grid.gridRows);
    PF_PROGRESS(in, kDriverDoneProgress, kProgressTotal);
    clock.stage("driver field");

    RandomGenerator random;
    const PointTransform transform = preparePointTransform(settings, rationalScaleFactor(in->downsample_x),
                                                           rationalScaleFactor(in->downsample_y), size.width,
                                                           size.height, grid, random);
    clock.stage("point transform set-up (phase offsets)");

    const float brightness =
        (settings.objectType == ObjectType::Sphere || settings.blendingMode == BlendingMode::Normal) ? 100.0f : settings.brightness;
    sampleLayer(source, stepXOf(settings), stepYOf(settings), brightness, transform, random, grid);
    // The source may point into the checked-out layer, so check-in waits until sampling has
    // finished, and it is skipped when the checkout failed.
    if (sourceOut) PF_CHECKIN_PARAM(in, &sourceParam);
    PF_PROGRESS(in, kSampledProgress, kProgressTotal);
    clock.stage("sampling + point transform");

    SphereLists spheres;
    // Comes before the outer list is opened, since GL does not allow one display list to be
    // compiled inside another.
    spheres.make(settings, grid);
    clock.stage("sphere lists, one per radius");
    if (useList) {
        const GLuint list = glGenLists(1);
        // GL_COMPILE records the commands without running them, so this stage measures the
        // emitting and the drawing itself starts at glCallList.
        glNewList(list, GL_COMPILE);
        emitPrimitives(in, settings, grid, materials, spheres);
        glEndList();
        clock.stage("display list compile (emit)");
        // Fog is set outside the list but before it is called; the direct path likewise sets it
        // before emitting.
        setUpFog(settings);
        glCallList(list);
        clock.stage("glCallList");
        // Waits until the drawing is complete. Without it, unfinished drawing would be charged to
        // the later glReadPixels stage.
        glFinish();
        clock.stage("glFinish");
        // Falls after the glFinish mark, so its cost counts in the next stage, whose name says so.
        glDeleteLists(list, 1);
    } else {
        setUpFog(settings);
        emitPrimitives(in, settings, grid, materials, spheres);
        clock.stage("emit drawn directly, no list");
        glFinish();
        clock.stage("glFinish");
    }
    // The primitives have been emitted and finished by now, so the cells are no longer needed and
    // do not add to the memory figures of the read-back stages.
    gridHandle.release();
    clock.stage(useList ? "delete list, free cells" : "free cells");

    ReadbackLayout layout{};
    if (!readbackLayout(size.width, size.height, settings.depthOfField == 1, layout))
        throw std::runtime_error("no read-back layout");
    const PF_HandleSuite1* handles = suites.handleSuite();
    PF_Handle readback = handles->host_new_handle(layout.total);
    // base is valid only while the handle is locked, so the unlock waits until the transfer has
    // read the packed pixels.
    auto* base = static_cast<uint8_t*>(handles->host_lock_handle(readback));
    // Writing the whole buffer also makes its pages resident, so its memory shows up in this stage
    // rather than during the read-back.
    std::memset(base, 0, layout.total);
    clock.stage("read-back buffer: allocate + zero");

    readPlanes(size.width, size.height, base, layout);
    clock.stage("glReadPixels x 4");

    // The context is unbound, then deleted, and only then is the surface it was created on
    // released.
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
    surface.reset();
    clock.stage("release context + surface");

    // Planes and packed pixels are regions of the one buffer, located by the layout's offsets.
    packPlanes(size.width, size.height, base + layout.alpha, base + layout.red, base + layout.green,
               base + layout.blue, base + layout.packed);
    transferToOutput(size.width, size.height, base + layout.packed, output);
    handles->host_unlock_handle(readback);
    handles->host_dispose_handle(readback);
    clock.stage("pack + transfer to output");
}

}  // namespace

StageProfile profileStages(ObjectType objectType, bool useList) {
    StageProfile profile;
    try {
        EffectScene scene(objectType);
        scene.prepare();
        runStages(scene, useList, profile);
        // Read while the scene is still alive. When a step throws, this and ok are skipped, but
        // the stages recorded up to then stay in the profile.
        profile.peakMB = peakResidentMB();
        profile.ok = true;
    } catch (const std::exception& e) {
        std::snprintf(profile.failure, sizeof profile.failure, "%s", e.what());
    }
    return profile;
}

}  // namespace benchrender
