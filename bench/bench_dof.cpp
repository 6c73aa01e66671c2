// Depth-of-field blur on a full HD frame: the plain scatter against the fast
// form, on one thread and on several, which must all give the same bytes.
// Prints the one-thread speed ratio at the end.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "render/dof_blur.h"
#include "render/pixel_threads.h"
#include "scene/random.h"
#include "view/clip_planes.h"

using namespace vx;

namespace {

// Times in-place blurs over one synthetic frame and checks their output planes against each other.
// sourceFrame() builds the input once, and runs work on copies of it because a blur overwrites its
// planes. Wrappers give the differing blur signatures one function type, so runBlur() can call
// them alike from the check and from the timed loops. main() runs the byte check first, then the
// benchmarks through RatioReporter, which keeps the two single-thread figures for the closing
// ratio. The exit code follows the byte check and not the speed.
constexpr A_long kWidth = 1920;
constexpr A_long kHeight = 1080;
constexpr float kFocalDistance = 500.0f;
constexpr float kAperture = 60.0f;

struct Frame {
    std::vector<uint8_t> alpha, red, green, blue;
    std::vector<float> depth, accumulator;
};

// Eye distance to depth-buffer value for the scene's planes 2 and 10000.
float depthAt(float z) {
    // The near plane maps to 0 and the far plane to 1, and the curve is linear in 1/z. With planes
    // 2 and 10000, z = 500 gives (10000 - 40) / 9998, about 0.9962. A z of 0 would divide by zero,
    // so callers pass positive distances.
    const float n = static_cast<float>(kNearPlane), f = static_cast<float>(kFarPlane);
    return (f - f * n / z) / (f - n);
}

// Columns run from z = 60 (radius above the cap) through the focal plane to the
// far distance; the bottom 60 rows are background. Every radius 0..7 occurs.
const Frame& sourceFrame() {
    static const Frame frame = [] {
        Frame f;
        const std::size_t n = static_cast<std::size_t>(kWidth) * kHeight;
        f.alpha.resize(n);
        f.red.resize(n);
        f.green.resize(n);
        f.blue.resize(n);
        f.depth.resize(n);
        f.accumulator.resize(n);
        RandomGenerator random;
        // The fixed seed makes the planes the same in each process, so timings of separate runs
        // cover the same pixels.
        random.seed(7);
        for (A_long y = 0; y < kHeight; ++y) {
            for (A_long x = 0; x < kWidth; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * kWidth + x;
                // Steps evenly in 1/z, which spreads the depth values evenly over the columns: x =
                // 0 gives z = 60, x = 1919 gives z = 9000, and the focal distance 500 falls near
                // column 1700. The float factor comes before the division, so x / (kWidth - 1) is
                // not cut to an integer.
                const float inverse = 1.0f / 60.0f + (1.0f / 9000.0f - 1.0f / 60.0f) * x / (kWidth - 1);
                f.depth[i] = y < 60 ? 1.0f : depthAt(1.0f / inverse);
                // Adding 1 after the remainder turns 0 into 1 and 254 into 255, so no channel
                // starts at zero.
                f.alpha[i] = static_cast<uint8_t>(1 + random.next() % 255);
                f.red[i] = static_cast<uint8_t>(1 + random.next() % 255);
                f.green[i] = static_cast<uint8_t>(1 + random.next() % 255);
                f.blue[i] = static_cast<uint8_t>(1 + random.next() % 255);
            }
        }
        return f;
    }();
    return frame;
}

using BlurFn = void (*)(A_long, A_long, uint8_t*, uint8_t*, uint8_t*, uint8_t*, float*, float*, float, float);

// The fast form needs no scratch floats.
void fastBlur(A_long width, A_long height, uint8_t* alpha, uint8_t* red, uint8_t* green, uint8_t* blue, float* depth,
              float*, float focalDistance, float aperture) {
    depthOfFieldBlur(width, height, alpha, red, green, blue, depth, focalDistance, aperture);
}

// The fast form on threads: as a frame runs it (pixelThreads()), and on 4.
void fastBlurOnAll(A_long width, A_long height, uint8_t* alpha, uint8_t* red, uint8_t* green, uint8_t* blue,
                   float* depth, float*, float focalDistance, float aperture) {
    depthOfFieldBlur(width, height, alpha, red, green, blue, depth, focalDistance, aperture, pixelThreads());
}
void fastBlurOn4(A_long width, A_long height, uint8_t* alpha, uint8_t* red, uint8_t* green, uint8_t* blue,
                 float* depth, float*, float focalDistance, float aperture) {
    depthOfFieldBlur(width, height, alpha, red, green, blue, depth, focalDistance, aperture, 4);
}

void runBlur(BlurFn blur, Frame& work) {
    blur(kWidth, kHeight, work.alpha.data(), work.red.data(), work.green.data(), work.blue.data(), work.depth.data(),
         work.accumulator.data(), kFocalDistance, kAperture);
}

void benchBlur(benchmark::State& state, BlurFn blur) {
    // This first copy allocates the planes; the assignments in the loop then reuse that storage.
    Frame work = sourceFrame();
    for (auto _ : state) {
        state.PauseTiming();
        // Restores the input the previous iteration blurred, with the clock stopped so the copying
        // is not counted.
        work = sourceFrame();
        state.ResumeTiming();
        runBlur(blur, work);
        benchmark::DoNotOptimize(work.alpha.data());
        benchmark::ClobberMemory();
    }
    // The rate is pixels times iterations over time, and kInvert turns it into seconds per pixel:
    // 20.736 ms for 2,073,600 pixels shows as 10 ns.
    state.counters["per_pixel"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_DofBlurReference(benchmark::State& state) { benchBlur(state, depthOfFieldBlurReference); }
void BM_DofBlurFast(benchmark::State& state) { benchBlur(state, fastBlur); }

// Real time matters for the threaded forms, since the main thread's CPU time would leave out work
// done on other threads.
BENCHMARK(BM_DofBlurReference)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_DofBlurFast)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
void BM_DofBlurFastOn4Threads(benchmark::State& state) { benchBlur(state, fastBlurOn4); }
void BM_DofBlurFastOnAllThreads(benchmark::State& state) { benchBlur(state, fastBlurOnAll); }
BENCHMARK(BM_DofBlurFastOn4Threads)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_DofBlurFastOnAllThreads)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Keeps each run's nanoseconds per pixel for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Aggregate rows such as means, and runs with no iterations, carry no time of their
            // own to keep.
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            // The adjusted time is per iteration in the run's unit, so 41.472 ms divided by 1000
            // gives 0.041472 s, or 20 ns per pixel.
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const double ns = seconds * 1e9 / (static_cast<double>(kWidth) * kHeight);
            const std::string& name = run.benchmark_name();
            // The threaded names also lack "Reference" and would overwrite fastNs, spoiling the
            // one-thread ratio.
            if (name.find("Threads") != std::string::npos) continue;
            (name.find("Reference") != std::string::npos ? plainNs : fastNs) = ns;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Zero means the benchmark did not run, for example when a filter left it out; main() then
    // prints no ratio.
    double plainNs = 0;
    double fastNs = 0;
};

// Gives each form its own copy of the frame and compares both others with the one-thread fast
// result, so equality with it makes all three equal. Depth and accumulator are left out, as they
// are not the image.
bool sameBytes() {
    Frame plain = sourceFrame();
    Frame fast = sourceFrame();
    runBlur(depthOfFieldBlurReference, plain);
    runBlur(fastBlur, fast);
    Frame threaded = sourceFrame();
    runBlur(fastBlurOnAll, threaded);
    return plain.alpha == fast.alpha && plain.red == fast.red && plain.green == fast.green &&
           plain.blue == fast.blue && threaded.alpha == fast.alpha && threaded.red == fast.red &&
           threaded.green == fast.green && threaded.blue == fast.blue;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const bool identical = sameBytes();
    std::printf("identical bytes: %s\n", identical ? "yes" : "NO");

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    if (reporter.plainNs > 0 && reporter.fastNs > 0) {
        std::printf("reference: %.2f ns/pixel, fast: %.2f ns/pixel\n", reporter.plainNs, reporter.fastNs);
        std::printf("ratio: %.2f\n", reporter.plainNs / reporter.fastNs);
    }
    return identical ? 0 : 1;
}
