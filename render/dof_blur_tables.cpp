/*
 * Builds the distance and area tables that the disc blur looks up, and turns a depth-buffer value
 * into the radius that selects a disc from them.
 */
#include <cmath>
#include <cstring>

#include "render/dof_blur.h"
#include "view/clip_planes.h"

namespace vx {

namespace {
constexpr float kNear = static_cast<float>(kNearPlane);
constexpr float kFar = static_cast<float>(kFarPlane);
// Background depth: within 100 units of the far plane.
constexpr float kSharpBeyond = kFar - 100.0f;
constexpr int kAreaRadii = 15;  // entries 0..14 are filled
constexpr int kAreaReach = 15;  // offsets -15..15
}  // namespace

void buildDiscTables(DiscTables& tables) {
    std::memset(&tables, 0, sizeof tables);
    for (int i = 0; i < kDiscDistanceSide; ++i) {
        for (int j = 0; j < kDiscDistanceSide; ++j) {
            tables.discDistance[i * kDiscDistanceStride + j] = std::sqrt(static_cast<float>(i * i + j * j));
        }
    }
    for (int k = 0; k < kAreaRadii; ++k) {
        int32_t count = 0;
        for (int a = -kAreaReach; a <= kAreaReach; ++a) {
            for (int b = -kAreaReach; b <= kAreaReach; ++b) {
                // Counts grid points the same way spreadDisc tests its taps, so a disc's shares
                // add up to the whole value: 1, 5, 13 for k = 0, 1, 2.
                if (tables.discDistance[std::abs(a) * kDiscDistanceStride + std::abs(b)] <= static_cast<float>(k)) {
                    ++count;
                }
            }
        }
        tables.discArea[k] = count;
    }
}

float blurRadius(float depth, float focalDistance, float aperture) {
    // Undo the perspective depth mapping of the scene's projection.
    const float z = (2.0f * kFar) / (kFar - (kFar - kNear) * depth);
    if (!(z < kSharpBeyond)) return kSharp;  // also NaN
    // Zero at the focal distance and growing to both sides: with aperture 1 and focus 4, z = 8
    // gives 16 * (0.25 - 0.125) = 2. spreadDisc applies the upper limit.
    return std::fabs(16.0f * aperture * (1.0f / focalDistance - 1.0f / z));
}

}  // namespace vx
