// The scatter blur in its plain form: each pixel walks its bounding box and
// tests every tap against the distance table.
#include <cmath>
#include <cstdlib>

#include "render/dof_blur.h"

namespace vx {

// Spreads the pixel's value v over two nested discs, of radius k and k + 1, weighted by the
// fraction f. With v = 130 and r = 1.5 the areas are 5 and 13, so a = 13 and b = 5: the 5 inner
// pixels get 18 each and the 8 around them 5 each, 130 in all. Shares that fall outside the image
// are dropped. r must not be negative or NaN, because k indexes discArea.
void spreadDisc(float r, A_long x, A_long y, A_long width, A_long height, const uint8_t* plane, float* accumulator,
                const float* discDistance, const int32_t* discArea) {
    const float v = static_cast<float>(plane[y * width + x]);
    if (r > kMaxBlurRadius) r = kMaxBlurRadius;
    const int k = static_cast<int>(r);
    const float f = r - static_cast<float>(k);
    float a;
    float b;
    // A whole radius needs one disc; r = 0 has area 1 and puts all of v back on the pixel itself.
    if (f == 0.0f) {
        a = v / static_cast<float>(discArea[k]);
        b = 0.0f;
    } else {
        a = v / static_cast<float>(discArea[k]) * (1.0f - f);
        b = v / static_cast<float>(discArea[k + 1]) * f;
    }

    // The box only bounds the walk, the distance test decides. With r at most 7 no offset exceeds
    // 8, within the table's 17 rows and columns.
    A_long x0 = static_cast<A_long>(static_cast<float>(x) - (r + 1.0f));
    if (x0 < 0) x0 = 0;
    A_long x1 = static_cast<A_long>(static_cast<float>(x) + r + 1.0f);
    if (x1 >= width) x1 = width - 1;
    A_long y0 = static_cast<A_long>(static_cast<float>(y) - (r + 1.0f));
    if (y0 < 0) y0 = 0;
    A_long y1 = static_cast<A_long>(static_cast<float>(y) + r + 1.0f);
    if (y1 >= height) y1 = height - 1;

    const float inner = static_cast<float>(k);
    const float outer = static_cast<float>(k + 1);
    for (A_long i = x0; i <= x1; ++i) {
        for (A_long j = y0; j <= y1; ++j) {
            const float dd = discDistance[std::abs(i - x) * kDiscDistanceStride + std::abs(j - y)];
            float& entry = accumulator[j * width + i];
            if (inner >= dd) entry += a;
            if (outer >= dd) entry += b;
        }
    }
}

void storeClampedBytes(A_long width, A_long height, const float* accumulator, uint8_t* plane) {
    const A_long n = width * height;
    for (A_long i = 0; i < n; ++i) {
        // Overlapping discs can sum to more than 255. The fraction is cut off, not rounded: 254.9
        // becomes 254.
        plane[i] = accumulator[i] > 255.0f ? 255 : static_cast<uint8_t>(accumulator[i]);
    }
}

namespace {

void accumulatePlane(A_long width, A_long height, const uint8_t* plane, const float* radius, float* accumulator,
                     const DiscTables& tables) {
    const A_long n = width * height;
    for (A_long i = 0; i < n; ++i) accumulator[i] = 0.0f;
    // Float sums depend on the order of additions, so another walk than column by column could
    // change the bytes.
    for (A_long x = 0; x < width; ++x) {
        for (A_long y = 0; y < height; ++y) {
            const A_long i = y * width + x;
            const float r = radius[i];
            // Neither value may reach spreadDisc: -1 would index before discArea, and NaN has no
            // defined conversion to int.
            if (r == kSharp || std::isnan(r)) {
                accumulator[i] += static_cast<float>(plane[i]);
            } else {
                spreadDisc(r, x, y, width, height, plane, accumulator, tables.discDistance, tables.discArea);
            }
        }
    }
}

}  // namespace

void discSumsReference(A_long width, A_long height, const uint8_t* plane, const float* radius, float* accumulator) {
    DiscTables tables;
    buildDiscTables(tables);
    accumulatePlane(width, height, plane, radius, accumulator, tables);
}

void blurByRadiusReference(A_long width, A_long height, uint8_t* alpha, uint8_t* red, uint8_t* green,
                           uint8_t* blue, const float* radius, float* accumulator) {
    DiscTables tables;
    buildDiscTables(tables);
    uint8_t* const planes[] = {alpha, red, blue, green};
    for (uint8_t* plane : planes) {
        // The plane is overwritten only once all its discs are summed, so every disc spreads
        // unblurred values.
        accumulatePlane(width, height, plane, radius, accumulator, tables);
        storeClampedBytes(width, height, accumulator, plane);
    }
}

void depthOfFieldBlurReference(A_long width, A_long height, uint8_t* alpha, uint8_t* red, uint8_t* green,
                               uint8_t* blue, float* depth, float* accumulator, float focalDistance, float aperture) {
    const A_long n = width * height;
    for (A_long i = 0; i < n; ++i) depth[i] = blurRadius(depth[i], focalDistance, aperture);
    blurByRadiusReference(width, height, alpha, red, green, blue, depth, accumulator);
}

}  // namespace vx
