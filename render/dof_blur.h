#pragma once

#include <cstddef>
#include <cstdint>

#include "hostapi/effect_api.h"

namespace vx {

// Memory the blur may keep its sums in instead of the heap: pages already
// touched (the rest of a frame's read-back block) spare every band fresh ones.
// Too small or none: the heap. What it holds afterwards is undefined.
struct BlurScratch {
    void* data = nullptr;
    std::size_t bytes = 0;
};

// Blurs the four byte planes in place by each pixel's distance from the focal
// plane. `depth` (N floats of depth-buffer values) is overwritten with radii.
// The bytes are the same for any number of `threads` (pixelThreads() for a frame).
void depthOfFieldBlur(A_long width, A_long height, uint8_t* alpha, uint8_t* red, uint8_t* green, uint8_t* blue,
                      float* depth, float focalDistance, float aperture, int threads = 1, BlurScratch scratch = {});

// The plain scatter, one plane and one disc at a time, with `accumulator` N
// floats of scratch; depthOfFieldBlur gives the very same bytes faster.
void depthOfFieldBlurReference(A_long width, A_long height, uint8_t* alpha, uint8_t* red, uint8_t* green,
                               uint8_t* blue, float* depth, float* accumulator, float focalDistance, float aperture);

// ---- the pieces, shared by both forms ----

constexpr int kDiscDistanceSide = 17;
constexpr int kDiscDistanceStride = 20;
constexpr int kDiscAreaEntries = 19;
constexpr float kMaxBlurRadius = 7.0f;
// blurRadius of a pixel left sharp.
constexpr float kSharp = -1.0f;

struct DiscTables {
    // [i][j] = sqrt(i^2 + j^2) at i * kDiscDistanceStride + j.
    float discDistance[kDiscDistanceSide * kDiscDistanceStride];
    // Entry k (0..14): pixels within distance k; 15..18 stay 0.
    int32_t discArea[kDiscAreaEntries];
};
void buildDiscTables(DiscTables& tables);

// The blur radius of a depth-buffer value, or kSharp for the far background.
float blurRadius(float depth, float focalDistance, float aperture);

// Adds the disc of pixel (x, y) of `plane`, radius r, to `accumulator`.
void spreadDisc(float r, A_long x, A_long y, A_long width, A_long height, const uint8_t* plane, float* accumulator,
                const float* discDistance, const int32_t* discArea);
void storeClampedBytes(A_long width, A_long height, const float* accumulator, uint8_t* plane);

// The blur proper, from radii already computed: 0 or more, or kSharp or NaN for sharp.
void blurByRadiusReference(A_long width, A_long height, uint8_t* alpha, uint8_t* red, uint8_t* green,
                           uint8_t* blue, const float* radius, float* accumulator);
void blurByRadius(A_long width, A_long height, uint8_t* alpha, uint8_t* red, uint8_t* green, uint8_t* blue,
                  const float* radius, int threads = 1, BlurScratch scratch = {});

// The float sums before they are clamped into bytes: one plane's in the plain
// form, all four planes' in the fast form.
void discSumsReference(A_long width, A_long height, const uint8_t* plane, const float* radius, float* accumulator);
void discSums(A_long width, A_long height, const uint8_t* alpha, const uint8_t* red, const uint8_t* green,
              const uint8_t* blue, const float* radius, float* alphaSums, float* redSums, float* greenSums,
              float* blueSums, int threads = 1);

}  // namespace vx
