// The studio's depth of field hint gives the blur the plug-in's own blur gives
// a point at that distance from the camera.
#include <gtest/gtest.h>

#include <cmath>

#include "render/dof_blur.h"
#include "studio/dof_hint.h"
#include "view/clip_planes.h"

namespace {

// The depth-buffer value of a point `distance` before the camera, under the
// scene's projection.
float depthAt(double distance) {
    const double n = vx::kNearPlane, f = vx::kFarPlane;
    return float((f - 2 * f / distance) / (f - n));
}

TEST(DofHint, RadiusIsThePlugInsAtThatDistance) {
    struct Row {
        double focal, aperture, distance;
    };
    const Row rows[] = {
        {900, 25, 900},  {900, 25, 450},   {900, 25, 1800}, {900, 25, 5000}, {144.85, 1, 72.4},
        {144.85, 10, 300}, {1000, 3, 120}, {50, 10, 9000},  {900, 25, 9950}, {900, 25, 12000},
    };
    for (const Row& r : rows) {
        const float plugin = vx::blurRadius(depthAt(r.distance), float(r.focal), float(r.aperture));
        const double hint = studio::blurRadiusAt(r.distance, r.focal, r.aperture);
        SCOPED_TRACE("focal " + std::to_string(r.focal) + " aperture " + std::to_string(r.aperture) + " distance " +
                     std::to_string(r.distance));
        if (plugin < 0) {
            EXPECT_LT(hint, 0) << "the plug-in leaves it sharp";
            continue;
        }
        EXPECT_NEAR(hint, plugin, 1e-3 * std::max(1.0f, plugin));
    }
}

}  // namespace
