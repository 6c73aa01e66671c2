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
// - bands of columns that threads take in turn (see sumInBands), each summed
//   in a window of columns that stays in cache (see SlidingSums), kept where
//   the caller has memory to spare; one set of threads for the whole blur.
#include <algorithm>
#include <atomic>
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

// The four planes' sums over columns [first, end) of the picture, in a window
// of accumulator columns (column-major, with a margin above and below) that
// slides across the band. A tap reaches at most kMargin columns, so the pixels
// of columns first - kMargin to end + kMargin bring every share these columns
// receive, taken in the plain form's order: each band's sums are the very sums
// of one band covering the whole picture. An accumulator column is complete
// once the pixels kMargin columns past it are in; it is handed to `store` and
// its place taken by a fresh one. The window stays in the core's cache, where a
// whole band's sums (16 bytes a pixel) would not, and is small enough to fit in
// memory the caller has touched already.
constexpr A_long kWindowColumns = 32;
struct Band {
    A_long first = 0, end = 0;
};

std::size_t windowEntries(A_long height) {
    return static_cast<std::size_t>(height + 2 * kMargin) * static_cast<std::size_t>(kWindowColumns);
}

template <typename Store>
class SlidingSums {
public:
    // `window`: windowEntries(height) of scratch, or null for a window of its own.
    SlidingSums(const Source& in, Band band, Store& store, Lanes* window)
        : in_(in), band_(band), store_(store), column_(static_cast<std::ptrdiff_t>(in.height) + 2 * kMargin) {
        if (!window) {
            owned_.resize(windowEntries(in.height));
            window = owned_.data();
        }
        window_ = window;
        std::fill(window_, window_ + windowEntries(in.height), Lanes{{0.0f, 0.0f, 0.0f, 0.0f}});
    }

    // Accumulator column x (picture columns) is at window_[(x - base_) * column_ + kMargin].
    void run(const BlurShares& shares) {
        const A_long from = band_.first > kMargin ? band_.first - kMargin : 0;
        const A_long to = band_.end + kMargin < in_.width ? band_.end + kMargin : in_.width;
        base_ = from - kMargin;
        for (A_long x = from; x < to; ++x) {
            if (x + kMargin >= base_ + kWindowColumns) slideTo(x - kMargin);
            accumulateColumn(shares, x);
        }
        storeFinished(base_ + kWindowColumns);
    }

private:
    Lanes* columnOf(A_long x) { return window_ + (x - base_) * column_ + kMargin; }

    void storeFinished(A_long before) {
        const A_long lo = base_ > band_.first ? base_ : band_.first;
        const A_long hi = before < band_.end ? before : band_.end;
        for (A_long x = lo; x < hi; ++x) store_(x, columnOf(x));
    }

    // Columns before `newBase` are complete: stored, then the rest moved down.
    void slideTo(A_long newBase) {
        storeFinished(newBase);
        const std::ptrdiff_t kept = static_cast<std::ptrdiff_t>(base_ + kWindowColumns - newBase) * column_;
        Lanes* const window = window_;
        std::copy(window + (newBase - base_) * column_, window + (newBase - base_) * column_ + kept, window);
        std::fill(window + kept, window + kWindowColumns * column_, Lanes{{0.0f, 0.0f, 0.0f, 0.0f}});
        base_ = newBase;
    }

    // Pixels down column x in the plain form's order: every entry receives its
    // shares in the same sequence.
    void accumulateColumn(const BlurShares& shares, A_long x) {
        const DiscRuns& runs = shares.runs;
        Lanes* const columnStart = columnOf(x);
        for (A_long y = 0; y < in_.height; ++y) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(in_.width) + x;
            const uint8_t bytes[4] = {in_.alpha[i], in_.red[i], in_.blue[i], in_.green[i]};
            if ((bytes[0] | bytes[1] | bytes[2] | bytes[3]) == 0) continue;
            Lanes* const centre = columnStart + y;
            float r = in_.radius[i];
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

    const Source& in_;
    const Band band_;
    Store& store_;
    const std::ptrdiff_t column_;  // entries per accumulator column: height + margins
    std::vector<Lanes> owned_;
    Lanes* window_ = nullptr;
    A_long base_ = 0;
};

// Narrower bands would spend more on the columns they share than they save.
constexpr A_long kNarrowestBand = 64;
// Bands a thread has to take, one after another, when there are threads to
// share them: a thread that starts late or loses its core to another process
// then holds up only a small band, while the others take the rest.
constexpr int kBandsPerThread = 2;
constexpr A_long kNarrowestSplit = 32;
// Rows between the rows a band split looks at.
constexpr A_long kCostRowStep = 8;

// Roughly what a pixel costs to spread, in nanoseconds on one core of the
// build machine (1080p pictures of one radius throughout). Walking a column and
// storing its bytes is much of the cost of a small disc, so counting taps would
// misjudge a band: radius 0.4 costs 27, radius 6.5 costs 82, not fifty times as much.
constexpr std::uint64_t kEmptyPixelCost = 10;  // all four bytes 0
constexpr std::uint64_t kSharpPixelCost = 9;
constexpr std::uint64_t kWholeRadiusCost[kRadii] = {20, 23, 30, 37, 44, 52, 60, 68};
constexpr std::uint64_t kPartRadiusCost[kRadii] = {27, 36, 32, 40, 54, 69, 82, 82};

// `radiusOf(i)`: pixel i's blur radius, whether the radii are in yet or not.
template <typename RadiusOf>
std::uint64_t pixelCost(const Source& in, std::size_t i, const RadiusOf& radiusOf) {
    if ((in.alpha[i] | in.red[i] | in.green[i] | in.blue[i]) == 0) return kEmptyPixelCost;
    float r = radiusOf(i);
    if (r == kSharp || std::isnan(r)) return kSharpPixelCost;
    if (r > kMaxBlurRadius) r = kMaxBlurRadius;
    const int k = static_cast<int>(r);
    return r == static_cast<float>(k) ? kWholeRadiusCost[k] : kPartRadiusCost[k];
}

// Bands of about equal work, as a sample of the rows counts it, each at least
// kNarrowestSplit columns wide. The split changes no byte: every band's sums
// are the one-band sums whatever its columns.
template <typename RadiusOf>
std::vector<Band> bandsOf(const Source& in, int threads, const RadiusOf& radiusOf) {
    const A_long width = in.width;
    A_long count = threads <= 1 ? 1 : static_cast<A_long>(threads) * kBandsPerThread;
    if (count > width / kNarrowestBand) count = width / kNarrowestBand > 0 ? width / kNarrowestBand : 1;
    std::vector<Band> bands(static_cast<std::size_t>(count));
    if (count == 1) {
        bands[0] = Band{0, width};
        return bands;
    }
    // before[x + 1] - before[x]: the cost of column x.
    std::vector<std::uint64_t> before(static_cast<std::size_t>(width) + 1, 0);
    for (A_long y = kCostRowStep / 2; y < in.height; y += kCostRowStep) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (A_long x = 0; x < width; ++x) before[static_cast<std::size_t>(x) + 1] += pixelCost(in, row + x, radiusOf);
    }
    for (std::size_t x = 1; x < before.size(); ++x) before[x] += before[x - 1];
    const std::uint64_t total = before.back();
    A_long first = 0;
    for (A_long b = 0; b + 1 < count; ++b) {
        const std::uint64_t share = total / static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(b + 1);
        A_long end = static_cast<A_long>(std::lower_bound(before.begin(), before.end(), share) - before.begin());
        end = std::max(end, first + kNarrowestSplit);
        end = std::min(end, width - kNarrowestSplit * (count - 1 - b));
        bands[static_cast<std::size_t>(b)] = Band{first, end};
        first = end;
    }
    bands.back() = Band{first, width};
    return bands;
}

// What every band of one blur shares.
struct BlurPlan {
    std::unique_ptr<BlurShares> shares;
    std::vector<Band> bands;
    int threads = 1;  // taking the bands in turn, each with its window
};

template <typename RadiusOf>
BlurPlan planBlur(const Source& in, int threads, const RadiusOf& radiusOf) {
    BlurPlan plan{std::make_unique<BlurShares>(), {}, 1};
    buildShares(*plan.shares, static_cast<std::ptrdiff_t>(in.height) + 2 * kMargin);
    plan.bands = bandsOf(in, threads, radiusOf);
    plan.threads = std::max(1, std::min(threads, static_cast<int>(plan.bands.size())));
    return plan;
}

BlurPlan planBlur(const Source& in, int threads) {
    return planBlur(in, threads, [&in](std::size_t i) { return in.radius[i]; });
}

// The bands summed on the plan's threads, each thread taking the next band
// left; `storeFor(b, band)` gives what takes the band's complete columns, as
// store(x, sums of column x from row 0). `windows`: a window of scratch for
// each thread, or null for windows of their own. `first()` runs on every
// thread before its sums (radii still to compute).
template <typename StoreFor, typename First>
void sumInBands(const Source& in, const BlurPlan& plan, Lanes* windows, StoreFor storeFor, First first) {
    std::atomic<std::size_t> next{0};
    runParts(plan.threads, [&](int t) {
        first();
        Lanes* const window = windows ? windows + static_cast<std::size_t>(t) * windowEntries(in.height) : nullptr;
        for (std::size_t b = next.fetch_add(1); b < plan.bands.size(); b = next.fetch_add(1)) {
            const Band& band = plan.bands[b];
            auto store = storeFor(static_cast<int>(b), band);
            SlidingSums<decltype(store)>(in, band, store, window).run(*plan.shares);
        }
    });
}

// The scratch carved into the bands' windows and the held columns' bytes, or
// nulls where it is too small.
struct Carved {
    Lanes* windows = nullptr;
    uint8_t* held = nullptr;
};

Carved carve(BlurScratch scratch, std::size_t windowCount, A_long height, std::size_t heldBytes) {
    if (!scratch.data) return {};
    const auto start = reinterpret_cast<std::uintptr_t>(scratch.data);
    const std::uintptr_t aligned = (start + alignof(Lanes) - 1) / alignof(Lanes) * alignof(Lanes);
    const std::size_t windowBytes = windowCount * windowEntries(height) * sizeof(Lanes);
    if (aligned - start > scratch.bytes || scratch.bytes - (aligned - start) < windowBytes + heldBytes) return {};
    auto* windows = reinterpret_cast<Lanes*>(aligned);
    return Carved{windows, reinterpret_cast<uint8_t*>(aligned + windowBytes)};
}

// Rows of depths turned into radii at a time: small enough that the parts
// share them evenly, large enough that taking one costs nothing.
constexpr A_long kRadiusRows = 16;

inline uint8_t clampedByte(float sum) { return sum > 255.0f ? 255 : static_cast<uint8_t>(sum); }

}  // namespace

namespace {

// A band writes its columns' bytes in place, but the kMargin columns at each of
// its edges are still to be read by the neighbouring band: those wait in
// `held` until every band is done. `planes`: the source's, in the lanes' order.
template <typename First>
void blurInBands(const Source& in, uint8_t* const (&planes)[4], const BlurPlan& plan, BlurScratch scratch,
                 First first) {
    const A_long width = in.width, height = in.height;
    const std::vector<Band>& bands = plan.bands;
    const std::size_t heldColumns = 2 * static_cast<std::size_t>(kMargin);
    const std::size_t heldPerBand = heldColumns * static_cast<std::size_t>(height) * 4;
    const Carved carved = carve(scratch, static_cast<std::size_t>(plan.threads), height, bands.size() * heldPerBand);
    std::unique_ptr<uint8_t[]> ownHeld(carved.held ? nullptr : new uint8_t[bands.size() * heldPerBand]);
    uint8_t* const held = carved.held ? carved.held : ownHeld.get();
    auto isHeld = [](const Band& band, A_long x) { return x < band.first + kMargin || x >= band.end - kMargin; };
    // Held column x of a band sits at slot x - first (left edge) or x - end + 2 kMargin (right edge).
    auto heldSlot = [](const Band& band, A_long x) {
        return static_cast<std::size_t>(x < band.first + kMargin ? x - band.first : x - band.end + 2 * kMargin);
    };
    sumInBands(in, plan, carved.windows, [&](int b, Band band) {
        uint8_t* const bandHeld = held + static_cast<std::size_t>(b) * heldPerBand;
        return [&, band, bandHeld](A_long x, const Lanes* sums) {
            if (isHeld(band, x)) {
                uint8_t* out = bandHeld + heldSlot(band, x) * static_cast<std::size_t>(height) * 4;
                for (A_long y = 0; y < height; ++y, out += 4)
                    for (int c = 0; c < 4; ++c) out[c] = clampedByte(sums[y].v[c]);
                return;
            }
            for (A_long y = 0; y < height; ++y) {
                const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x;
                for (int c = 0; c < 4; ++c) planes[c][i] = clampedByte(sums[y].v[c]);
            }
        };
    }, first);
    for (std::size_t b = 0; b < bands.size(); ++b) {
        const Band& band = bands[b];
        for (A_long x = band.first; x < band.end; ++x) {
            if (!isHeld(band, x)) continue;
            const uint8_t* in = held + b * heldPerBand + heldSlot(band, x) * static_cast<std::size_t>(height) * 4;
            for (A_long y = 0; y < height; ++y, in += 4) {
                const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x;
                for (int c = 0; c < 4; ++c) planes[c][i] = in[c];
            }
        }
    }
}

}  // namespace

void blurByRadius(A_long width, A_long height, uint8_t* alpha, uint8_t* red, uint8_t* green, uint8_t* blue,
                  const float* radius, int threads, BlurScratch scratch) {
    if (width <= 0 || height <= 0) return;
    const Source in{width, height, alpha, red, green, blue, radius};
    uint8_t* const planes[4] = {alpha, red, blue, green};
    blurInBands(in, planes, planBlur(in, threads), scratch, [] {});
}

void discSums(A_long width, A_long height, const uint8_t* alpha, const uint8_t* red, const uint8_t* green,
              const uint8_t* blue, const float* radius, float* alphaSums, float* redSums, float* greenSums,
              float* blueSums, int threads) {
    if (width <= 0 || height <= 0) return;
    float* const planes[4] = {alphaSums, redSums, blueSums, greenSums};
    const Source in{width, height, alpha, red, green, blue, radius};
    sumInBands(in, planBlur(in, threads), nullptr, [&](int, Band) {
        return [&](A_long x, const Lanes* sums) {
            for (A_long y = 0; y < height; ++y) {
                const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x;
                for (int c = 0; c < 4; ++c) planes[c][i] = sums[y].v[c];
            }
        };
    }, [] {});
}

void depthOfFieldBlur(A_long width, A_long height, uint8_t* alpha, uint8_t* red, uint8_t* green, uint8_t* blue,
                      float* depth, float focalDistance, float aperture, int threads, BlurScratch scratch) {
    if (width <= 0 || height <= 0) return;
    const Source in{width, height, alpha, red, green, blue, depth};
    // Split by the radii the depths will give, before they are in; the bands'
    // threads then turn the depths into radii, rows at a time, before summing.
    const BlurPlan plan =
        planBlur(in, threads, [&](std::size_t i) { return blurRadius(depth[i], focalDistance, aperture); });
    const std::size_t w = static_cast<std::size_t>(width);
    SharedPieces radii((height + kRadiusRows - 1) / kRadiusRows, [&](int piece) {
        const std::size_t first = static_cast<std::size_t>(piece) * kRadiusRows * w;
        const std::size_t end = std::min(first + kRadiusRows * w, static_cast<std::size_t>(height) * w);
        for (std::size_t i = first; i < end; ++i) depth[i] = blurRadius(depth[i], focalDistance, aperture);
    });
    uint8_t* const planes[4] = {alpha, red, blue, green};
    blurInBands(in, planes, plan, scratch, [&radii] { radii.finishAll(); });
}

}  // namespace vx
