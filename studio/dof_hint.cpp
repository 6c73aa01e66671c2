/*
 * Works out how strongly the depth-of-field settings blur points at sample distances, as JSON.
 * dofHint picks the state, then takes focus, aperture and view points from the effect's values or
 * a camera layer, and passes each distance through radiusJson to blurRadiusAt.
 */
#include "studio/dof_hint.h"

#include <cmath>

namespace studio {

namespace {

// The perspective's near and far planes, which the blur undoes.
constexpr double kFar = 10000;
constexpr double kCap = 7;

double number(const OJson& values, const char* field) { return values.at(field).get<double>(); }

nlohmann::json radiusJson(double distance, double f, double a) {
    const double r = blurRadiusAt(distance, f, a);
    // A negative radius marks the far background, reported as 0 and sharp; a point exactly in
    // focus also gets 0, but with sharp false.
    return {{"distance", distance}, {"radius", r < 0 ? 0 : std::min(r, kCap)}, {"capped", r > kCap},
            {"sharp", r < 0}};
}

}  // namespace

double blurRadiusAt(double distance, double focalDistance, double aperture) {
    // Single precision, as the plug-in computes it from the depth buffer.
    const float z = float(distance);
    // Negated so that a NaN depth also returns -1; the cut-off is 9900.
    if (!(z < float(kFar - 100))) return -1;
    // With focus 500 and aperture 100, depth 250 gives 1600 * |0.002 - 0.004| = 3.2, and depth
    // 1000 gives 1.6.
    return std::fabs(16.0f * float(aperture) * (1.0f / float(focalDistance) - 1.0f / z));
}

nlohmann::json dofHint(const vshot::CompositionModel& c, const OJson& values, double frame) {
    nlohmann::json out;
    const bool motionBlur = values.at("enableMotionBlur").get<bool>() &&
                            (!values.at("useCompositionsMotionBlur").get<bool>() || c.motionBlur);
    // Depth of field being off wins over motion blur.
    out["state"] = !values.at("depthOfField").get<bool>() ? "off" : motionBlur ? "motionBlur" : "on";
    const vshot::LayerEntry* camera = nullptr;
    // The first camera layer in list order is taken; with none, the effect's own values stay.
    if (values.at("useCompositionCamera").get<bool>())
        for (const vshot::LayerEntry& l : c.layers)
            if (l.type == vshot::LayerType::Camera && !camera) camera = &l;
    double f = number(values, "focalDistance"), a = number(values, "aperture");
    vshot::Value eye{number(values, "cameraPositionX"), number(values, "cameraPositionY"), number(values, "cameraPositionZ")};
    vshot::Value target{number(values, "pointOfInterestX"), number(values, "pointOfInterestY"),
                        number(values, "pointOfInterestZ")};
    if (camera) {
        f = vshot::valueAt(camera->camera.focusDistance, frame)[0];
        a = vshot::valueAt(camera->camera.aperture, frame)[0];
        eye = vshot::valueAt(camera->camera.position, frame);
        target = vshot::valueAt(camera->camera.pointOfInterest, frame);
    }
    out["camera"] = camera ? camera->name : "effect";
    out["focalDistance"] = f;
    out["aperture"] = a;
    out["depths"] = nlohmann::json::array();
    // Shares of the focal distance, so 1.0 gives radius 0 and the others show both sides of focus.
    for (const double share : {0.5, 0.8, 1.0, 1.25, 2.0}) out["depths"].push_back(radiusJson(f * share, f, a));
    const double subject = std::hypot(target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]);
    out["subject"] = radiusJson(subject, f, a);
    return out;
}

}  // namespace studio
