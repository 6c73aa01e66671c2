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
//   leaves them unchanged;
// - bands of columns summed on threads of their own (see sumInBands).
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <vector>

#if defined(__SSE__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 1)
#include <xmmintrin.h>
#define VOXTERA_DOF_SSE 1
#endif

#include "render/dof_blur.h"
#include "render/pixel_threads.h"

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

// What every band of one blur shares, read only once built.
struct BlurShares {
    DiscRuns runs;
    // Shares before the fraction: byte value / disc area, as the plain form divides.
    float perArea[kShareAreas][256];
};

void buildShares(BlurShares& shares, std::ptrdiff_t column) {
    DiscTables tables;
    buildDiscTables(tables);
    for (int k = 0; k < kShareAreas; ++k) {
        for (int v = 0; v < 256; ++v) {
            shares.perArea[k][v] = static_cast<float>(v) / static_cast<float>(tables.discArea[k]);
        }
    }
    shares.runs = discRuns(tables, column);
}

struct Source {
    A_long width, height;
    const uint8_t* alpha;
    const uint8_t* red;
    const uint8_t* green;
    const uint8_t* blue;
    const float* radius;
};

// The four planes' sums over columns [first, end) of the picture, column-major,
// with a margin all round. A tap reaches at most kMargin columns, so the pixels
// of columns first - kMargin to end + kMargin bring every share these columns
// receive, taken in the plain form's order: each band's sums are the very sums
// of one band covering the whole picture. Those outer pixels' taps reach
// another kMargin out, hence the wider margin left and right.
constexpr A_long kBandMargin = 2 * kMargin;
struct LaneSums {
    A_long first = 0, end = 0;
    std::ptrdiff_t column = 0;  // entries per accumulator column: height + margins
    std::vector<Lanes> entries;
    const Lanes* at(A_long x, A_long y) const {
        return entries.data() + (x - first + kBandMargin) * column + (y + kMargin);
    }
};

void accumulateDiscs(const Source& in, const BlurShares& shares, LaneSums& sums) {
    sums.column = static_cast<std::ptrdiff_t>(in.height) + 2 * kMargin;
    const std::ptrdiff_t columns = static_cast<std::ptrdiff_t>(sums.end - sums.first) + 2 * kBandMargin;
    sums.entries.assign(static_cast<std::size_t>(sums.column * columns), Lanes{{0.0f, 0.0f, 0.0f, 0.0f}});
    Lanes* const origin = sums.entries.data() + kBandMargin * sums.column + kMargin;
    const A_long from = sums.first > kMargin ? sums.first - kMargin : 0;
    const A_long to = sums.end + kMargin < in.width ? sums.end + kMargin : in.width;
    const DiscRuns& runs = shares.runs;

    // Pixels in the plain form's order, column by column: every entry receives
    // its shares in the same sequence.
    for (A_long x = from; x < to; ++x) {
        Lanes* const columnStart = origin + (x - sums.first) * sums.column;
        for (A_long y = 0; y < in.height; ++y) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(in.width) + x;
            const uint8_t bytes[4] = {in.alpha[i], in.red[i], in.blue[i], in.green[i]};
            if ((bytes[0] | bytes[1] | bytes[2] | bytes[3]) == 0) continue;
            Lanes* const centre = columnStart + y;
            float r = in.radius[i];
            if (r == kSharp || std::isnan(r)) {
                const Lanes own{{static_cast<float>(bytes[0]), static_cast<float>(bytes[1]),
                                 static_cast<float>(bytes[2]), static_cast<float>(bytes[3])}};
                addTo(*centre, own);
                continue;
            }
            if (r > kMaxBlurRadius) r = kMaxBlurRadius;
            const int k = static_cast<int>(r);
            const float f = r - static_cast<float>(k);
            const float(&perK)[256] = shares.perArea[k];
            const Lanes a0{{perK[bytes[0]], perK[bytes[1]], perK[bytes[2]], perK[bytes[3]]}};
            const std::vector<Run>& inner = runs.inner[k];
            if (f == 0.0f) {
                for (const Run& run : inner) {
                    Lanes* entry = centre + run.start;
                    for (int n = 0; n < run.length; ++n) addTo(entry[n], a0);
                }
                continue;
            }
            const Lanes a = a0 * (1.0f - f);
            const float(&perNext)[256] = shares.perArea[k + 1];
            const Lanes b1{{perNext[bytes[0]], perNext[bytes[1]], perNext[bytes[2]], perNext[bytes[3]]}};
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
}

// Narrower bands would spend more on the columns they share than they save.
constexpr A_long kNarrowestBand = 64;

// The picture's columns in `threads` bands (fewer for a narrow picture), each
// summed on its own thread. The sums of every band are complete before any
// plane is written, since neighbouring bands read each other's columns.
template <typename Store>
void sumInBands(const Source& in, int threads, Store store) {
    const std::ptrdiff_t column = static_cast<std::ptrdiff_t>(in.height) + 2 * kMargin;
    auto shares = std::make_unique<BlurShares>();
    buildShares(*shares, column);
    A_long bands = threads < 1 ? 1 : threads;
    if (bands > in.width / kNarrowestBand) bands = in.width / kNarrowestBand > 0 ? in.width / kNarrowestBand : 1;
    std::vector<LaneSums> sums(static_cast<std::size_t>(bands));
    for (A_long b = 0; b < bands; ++b) {
        sums[static_cast<std::size_t>(b)].first = in.width * b / bands;
        sums[static_cast<std::size_t>(b)].end = in.width * (b + 1) / bands;
    }
    runParts(static_cast<int>(bands), [&](int b) { accumulateDiscs(in, *shares, sums[static_cast<std::size_t>(b)]); });
    runParts(static_cast<int>(bands), [&](int b) { store(sums[static_cast<std::size_t>(b)]); });
}

}  // namespace

void blurByRadius(A_long width, A_long height, uint8_t* alpha, uint8_t* red, uint8_t* green, uint8_t* blue,
                  const float* radius, int threads) {
    if (width <= 0 || height <= 0) return;
    uint8_t* const planes[4] = {alpha, red, blue, green};
    sumInBands(Source{width, height, alpha, red, green, blue, radius}, threads, [&](const LaneSums& sums) {
        for (A_long x = sums.first; x < sums.end; ++x) {
            const Lanes* const columnStart = sums.at(x, 0);
            for (A_long y = 0; y < height; ++y) {
                const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x;
                const Lanes& sum = columnStart[y];
                for (int c = 0; c < 4; ++c) {
                    planes[c][i] = sum.v[c] > 255.0f ? 255 : static_cast<uint8_t>(sum.v[c]);
                }
            }
        }
    });
}

void discSums(A_long width, A_long height, const uint8_t* alpha, const uint8_t* red, const uint8_t* green,
              const uint8_t* blue, const float* radius, float* alphaSums, float* redSums, float* greenSums,
              float* blueSums, int threads) {
    if (width <= 0 || height <= 0) return;
    float* const planes[4] = {alphaSums, redSums, blueSums, greenSums};
    sumInBands(Source{width, height, alpha, red, green, blue, radius}, threads, [&](const LaneSums& sums) {
        for (A_long x = sums.first; x < sums.end; ++x) {
            const Lanes* const columnStart = sums.at(x, 0);
            for (A_long y = 0; y < height; ++y) {
                const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x;
                for (int c = 0; c < 4; ++c) planes[c][i] = columnStart[y].v[c];
            }
        }
    });
}

void depthOfFieldBlur(A_long width, A_long height, uint8_t* alpha, uint8_t* red, uint8_t* green, uint8_t* blue,
                      float* depth, float focalDistance, float aperture, int threads) {
    if (width <= 0 || height <= 0) return;
    const int parts = threads < 1 ? 1 : threads;
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    runParts(parts, [&](int p) {
        const std::size_t end = n * static_cast<std::size_t>(p + 1) / static_cast<std::size_t>(parts);
        for (std::size_t i = n * static_cast<std::size_t>(p) / static_cast<std::size_t>(parts); i < end; ++i)
            depth[i] = blurRadius(depth[i], focalDistance, aperture);
    });
    blurByRadius(width, height, alpha, red, green, blue, depth, threads);
}

}  // namespace vx
