/*
 * Settles the camera for one pass, either from the effect's own controls or from the composition's
 * active camera layer. For a layer, each stream is read at composition time through
 * LayerStreamReader, and a refused stream falls back to a neutral value. Both paths fill the same
 * CameraSetup, and nothing is kept between calls.
 */
#include "view/camera.h"

#include <cmath>

#include "core/suite_handler.h"
#include "view/layer_stream.h"

namespace vx {

namespace {

// The own camera's default "View Angle", used when a camera's zoom cannot be read.
constexpr double kNeutralViewAngle = 45.0;
constexpr double kPi = 3.14159265;

Vec3 toVec3(const AEGP_ThreeDVal& v) { return {float(v.x), float(v.y), float(v.z)}; }

CameraSetup ownCamera(const EffectSettings& s) {
    CameraSetup camera{};
    camera.eye = {s.cameraPositionX, s.cameraPositionY, s.cameraPositionZ};
    camera.target = {s.pointOfInterestX, s.pointOfInterestY, s.pointOfInterestZ};
    camera.rotation = {s.cameraRotationX, s.cameraRotationY, s.cameraRotationZ};
    camera.viewAngle = s.viewAngle;
    camera.focalDistance = s.focalDistance;
    camera.aperture = s.aperture;
    return camera;
}

CameraSetup compositionCamera(const LayerStreamReader& read, A_long layerHeight) {
    // Half the height over the zoom is the tangent of half the vertical view angle, hence 360
    // rather than 180 in the conversions. Height 1080 with zoom 540 gives atan(1), so 90 degrees.
    const double halfHeight = float(layerHeight) / 2.0f;
    const AEGP_ThreeDVal origin{0.0, 0.0, 0.0};

    const AEGP_ThreeDVal anchor = read.threeD(AEGP_LayerStream_ANCHORPOINT, origin);
    AEGP_StreamVal2 zoomValue{};
    // Read without a neutral value, because a refusal must be known: it switches both the view
    // angle and the focus fallback.
    const bool haveZoom = read.read(AEGP_LayerStream_ZOOM, zoomValue);
    const double rotateX = read.oneD(AEGP_LayerStream_ROTATE_X, 0.0);
    const double rotateY = read.oneD(AEGP_LayerStream_ROTATE_Y, 0.0);
    const double rotateZ = read.oneD(AEGP_LayerStream_ROTATION, 0.0);
    const AEGP_ThreeDVal orientation = read.threeD(AEGP_LayerStream_ORIENTATION, origin);
    const AEGP_ThreeDVal position = read.threeD(AEGP_LayerStream_POSITION, origin);
    const double zoom = zoomValue.one_d;
    // Without a zoom, focus falls back on the zoom that shows the neutral view angle.
    const double usedZoom = haveZoom ? zoom : halfHeight / std::tan(kNeutralViewAngle / 360.0 * kPi);
    const double focus = read.oneD(AEGP_LayerStream_FOCUS_DISTANCE, usedZoom);
    const double aperture = read.oneD(AEGP_LayerStream_APERTURE, 0.0);

    CameraSetup camera{};
    camera.eye = toVec3(position);
    camera.target = toVec3(anchor);
    // The rotation holds one angle per axis, so the two streams are added: 10 and 20 about X give
    // 30.
    camera.rotation = {float(rotateX + orientation.x), float(rotateY + orientation.y), float(rotateZ + orientation.z)};
    camera.viewAngle = haveZoom ? float(std::atan(halfHeight / zoom) / kPi * 360.0) : float(kNeutralViewAngle);
    camera.focalDistance = float(focus);
    camera.aperture = float(aperture);
    return camera;
}

}  // namespace

CameraSetup resolveCamera(PF_InData* inData, const EffectSettings& settings) {
    SuiteHandler suites(inData->pica_basicP);
    const AEGP_PFInterfaceSuite1* pf = suites.pfInterfaceSuite();

    // LayerStreamReader queries in composition time, so the effect's own time has to be converted
    // first.
    A_Time compTime{inData->current_time, inData->time_scale};
    pf->AEGP_ConvertEffectToCompTime(inData->effect_ref, inData->current_time, inData->time_scale, &compTime);
    AEGP_LayerH cameraLayer = nullptr;
    pf->AEGP_GetEffectCamera(inData->effect_ref, &compTime, &cameraLayer);

    if (!cameraLayer || !settings.useCompositionCamera) return ownCamera(settings);
    return compositionCamera(LayerStreamReader{suites.streamSuite(), cameraLayer, compTime}, inData->height);
}

}  // namespace vx
