// The scatter blur, fast form. It adds exactly the same float shares in exactly
// the same order to every accumulator entry as the plain form, so the bytes are
// identical; the speed comes from
// - all four planes sharing one pass: the accumulator holds four floats per
//   pixel, each lane summed on its own, in the same pixel order;
// - per-radius runs of disc entries down each accumulator column instead of
//   testing every tap of the box;
// - a margin around the accumulator that catches the taps falling outside the
//   picture, so no tap is clipped one by one;
// - skipping additions of zero (zero shares, a pixel whose four bytes are 0,
//   the outer ring of a whole radius): sums are never negative, so adding +0
//   leaves them unchanged.
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

#if defined(__SSE__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 1)
#include <xmmintrin.h>
#define VOXTERA_DOF_SSE 1
#endif

#include "render/dof_blur.h"

namespace vx {

namespace {

// Largest tap offset: radius 7 has no outer ring, radius 6.x reaches 7.
constexpr int kMargin = 8;
constexpr int kRadii = 8;       // whole radii 0..7
constexpr int kShareAreas = 9;  // k + 1 reaches 8

struct alignas(16) Lanes {
    float v[4];  // alpha, red, blue, green
};

inline Lanes operator*(Lanes a, float s) {
    Lanes r;
    for (int c = 0; c < 4; ++c) r.v[c] = a.v[c] * s;
    return r;
}

#ifdef VOXTERA_DOF_SSE
inline void addTo(Lanes& sum, const Lanes& share) {
    _mm_store_ps(sum.v, _mm_add_ps(_mm_load_ps(sum.v), _mm_load_ps(share.v)));
}
inline void addTwiceTo(Lanes& sum, const Lanes& first, const Lanes& second) {
    __m128 s = _mm_add_ps(_mm_load_ps(sum.v), _mm_load_ps(first.v));
    _mm_store_ps(sum.v, _mm_add_ps(s, _mm_load_ps(second.v)));
}
#else
inline void addTo(Lanes& sum, const Lanes& share) {
    for (int c = 0; c < 4; ++c) sum.v[c] += share.v[c];
}
inline void addTwiceTo(Lanes& sum, const Lanes& first, const Lanes& second) {
    for (int c = 0; c < 4; ++c) {
        sum.v[c] += first.v[c];
        sum.v[c] += second.v[c];
    }
}
#endif

// Runs of consecutive entries of the column-major accumulator (offset
// dx * column + dy, then `length` entries down the column) covering the disc of
// whole radius k and its ring out to k + 1.
struct Run {
    std::ptrdiff_t start;
    int length;
};
struct DiscRuns {
    std::vector<Run> inner[kRadii];
    std::vector<Run> ring[kRadii];
};

void appendOffset(std::vector<Run>& runs, std::ptrdiff_t offset) {
    if (!runs.empty() && runs.back().start + runs.back().length == offset) {
        ++runs.back().length;
    } else {
        runs.push_back(Run{offset, 1});
    }
}

DiscRuns discRuns(const DiscTables& tables, std::ptrdiff_t column) {
    DiscRuns runs;
    for (int k = 0; k < kRadii; ++k) {
        const float inner = static_cast<float>(k);
        const float outer = static_cast<float>(k + 1);
        for (int dx = -(k + 1); dx <= k + 1; ++dx) {
            for (int dy = -(k + 1); dy <= k + 1; ++dy) {
                const float dd = tables.discDistance[std::abs(dx) * kDiscDistanceStride + std::abs(dy)];
                const std::ptrdiff_t offset = dx * column + dy;
                if (inner >= dd) {
                    appendOffset(runs.inner[k], offset);
                } else if (outer >= dd) {
                    appendOffset(runs.ring[k], offset);
                }
            }
        }
    }
    return runs;
}

}  // namespace

namespace {

// The four planes' sums in a column-major accumulator with a margin all round.
struct LaneSums {
    std::ptrdiff_t column = 0;  // entries per accumulator column: height + margins
    std::vector<Lanes> entries;
    const Lanes* at(A_long x, A_long y) const { return entries.data() + (x + kMargin) * column + (y + kMargin); }
};

LaneSums accumulateDiscs(A_long width, A_long height, const uint8_t* alpha, const uint8_t* red,
                         const uint8_t* green, const uint8_t* blue, const float* radius) {
    DiscTables tables;
    buildDiscTables(tables);

    // Shares before the fraction: byte value / disc area, as the plain form divides.
    float perArea[kShareAreas][256];
    for (int k = 0; k < kShareAreas; ++k) {
        for (int v = 0; v < 256; ++v) {
            perArea[k][v] = static_cast<float>(v) / static_cast<float>(tables.discArea[k]);
        }
    }

    LaneSums sums;
    sums.column = static_cast<std::ptrdiff_t>(height) + 2 * kMargin;
    const std::ptrdiff_t columns = static_cast<std::ptrdiff_t>(width) + 2 * kMargin;
    const DiscRuns runs = discRuns(tables, sums.column);
    sums.entries.assign(static_cast<std::size_t>(sums.column * columns), Lanes{{0.0f, 0.0f, 0.0f, 0.0f}});
    Lanes* const origin = sums.entries.data() + kMargin * sums.column + kMargin;

    // Pixels in the plain form's order, column by column: every entry receives
    // its shares in the same sequence.
    for (A_long x = 0; x < width; ++x) {
        Lanes* const columnStart = origin + x * sums.column;
        for (A_long y = 0; y < height; ++y) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x;
            const uint8_t bytes[4] = {alpha[i], red[i], blue[i], green[i]};
            if ((bytes[0] | bytes[1] | bytes[2] | bytes[3]) == 0) continue;
            Lanes* const centre = columnStart + y;
            float r = radius[i];
            if (r == kSharp || std::isnan(r)) {
                const Lanes own{{static_cast<float>(bytes[0]), static_cast<float>(bytes[1]),
                                 static_cast<float>(bytes[2]), static_cast<float>(bytes[3])}};
                addTo(*centre, own);
                continue;
            }
            if (r > kMaxBlurRadius) r = kMaxBlurRadius;
            const int k = static_cast<int>(r);
            const float f = r - static_cast<float>(k);
            const Lanes a0{{perArea[k][bytes[0]], perArea[k][bytes[1]], perArea[k][bytes[2]], perArea[k][bytes[3]]}};
            const std::vector<Run>& inner = runs.inner[k];
            if (f == 0.0f) {
                for (const Run& run : inner) {
                    Lanes* entry = centre + run.start;
                    for (int n = 0; n < run.length; ++n) addTo(entry[n], a0);
                }
                continue;
            }
            const Lanes a = a0 * (1.0f - f);
            const Lanes b1{{perArea[k + 1][bytes[0]], perArea[k + 1][bytes[1]], perArea[k + 1][bytes[2]],
                            perArea[k + 1][bytes[3]]}};
            const Lanes b = b1 * f;
            for (const Run& run : inner) {
                Lanes* entry = centre + run.start;
                for (int n = 0; n < run.length; ++n) addTwiceTo(entry[n], a, b);
            }
            for (const Run& run : runs.ring[k]) {
                Lanes* entry = centre + run.start;
                for (int n = 0; n < run.length; ++n) addTo(entry[n], b);
            }
        }
    }
    return sums;
}

}  // namespace

void blurByRadius(A_long width, A_long height, uint8_t* alpha, uint8_t* red, uint8_t* green, uint8_t* blue,
                  const float* radius) {
    if (width <= 0 || height <= 0) return;
    const LaneSums sums = accumulateDiscs(width, height, alpha, red, green, blue, radius);
    uint8_t* const planes[4] = {alpha, red, blue, green};
    for (A_long x = 0; x < width; ++x) {
        const Lanes* const columnStart = sums.at(x, 0);
        for (A_long y = 0; y < height; ++y) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x;
            const Lanes& sum = columnStart[y];
            for (int c = 0; c < 4; ++c) {
                planes[c][i] = sum.v[c] > 255.0f ? 255 : static_cast<uint8_t>(sum.v[c]);
            }
        }
    }
}

void discSums(A_long width, A_long height, const uint8_t* alpha, const uint8_t* red, const uint8_t* green,
              const uint8_t* blue, const float* radius, float* alphaSums, float* redSums, float* greenSums,
              float* blueSums) {
    if (width <= 0 || height <= 0) return;
    const LaneSums sums = accumulateDiscs(width, height, alpha, red, green, blue, radius);
    float* const planes[4] = {alphaSums, redSums, blueSums, greenSums};
    for (A_long x = 0; x < width; ++x) {
        const Lanes* const columnStart = sums.at(x, 0);
        for (A_long y = 0; y < height; ++y) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x;
            for (int c = 0; c < 4; ++c) planes[c][i] = columnStart[y].v[c];
        }
    }
}

void depthOfFieldBlur(A_long width, A_long height, uint8_t* alpha, uint8_t* red, uint8_t* green, uint8_t* blue,
                      float* depth, float focalDistance, float aperture) {
    const std::size_t n = width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;
    for (std::size_t i = 0; i < n; ++i) depth[i] = blurRadius(depth[i], focalDistance, aperture);
    blurByRadius(width, height, alpha, red, green, blue, depth);
}

}  // namespace vx
