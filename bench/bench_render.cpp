// Whole-frame renders of a full HD source, each beside its floor: the same
// finished vertices drawn in one call from vertex arrays into a context of the
// same size and read back the same way. Prints render/floor ratios and the
// peak resident memory of the Point render at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/render_child.h"
#include "bench/render_floor.h"
#include "bench/render_geometry.h"
#include "bench/render_memory.h"
#include "bench/render_scene.h"
#include "bench/render_stages.h"
#include "platform/gdi_wgl.h"

using namespace benchrender;

namespace {

// Measures how far a whole-frame render is from the cost of just drawing its finished geometry.
// Memory and stage figures come first, from child processes; then the benchmarks run in render and
// floor pairs. BM_Render leaves its last frame in gRenderedPlanes, and the floor of the same case
// compares its own planes with it and stores the outcome in gAgreement, so a render must run
// before its floor. SummaryReporter collects times by name, and printSummary() joins them with the
// agreement and checks the targets. A missed target is printed and does not change the exit code.
constexpr double kRatioTarget = 1.5;
constexpr double kPeakTargetMB = 400.0;
// In levels of an 8-bit channel: a difference of 2 still agrees, a difference of 3 does not.
constexpr int kLevelTolerance = 2;

// Benchmarks keep a pointer to their case until they run, so cases must live in static storage, as
// kCases does.
struct Case {
    const char* name;
    ObjectType objectType;
    Framing framing;
    int iterations;
};

// The four object types at their defaults under the effect's own camera, and
// the Point render once more with the whole layer in view.
const Case kCases[] = {
    {"Point", ObjectType::Point, Framing::kOwnCamera, 5},
    {"Sphere", ObjectType::Sphere, Framing::kOwnCamera, 3},
    {"Surface", ObjectType::Surface, Framing::kOwnCamera, 3},
    {"Grid", ObjectType::Grid, Framing::kOwnCamera, 10},
    {"Point-framed", ObjectType::Point, Framing::kWholeLayer, 3},
};

// The finished geometry of the case now being measured; render and floor of
// one case run back to back, so only one is kept at a time.
const FloorGeometry& geometryFor(const Case& c) {
    // The cache is keyed by the address of the case, which works because callers pass elements of
    // kCases and not copies.
    static const Case* held = nullptr;
    static std::unique_ptr<FloorGeometry> geometry;
    if (held != &c) {
        // Frees the previous case's geometry before building the next, so the two are never in
        // memory together.
        geometry.reset();
        // This scene ends with the block, before the caller sets up a scene of its own.
        EffectScene scene(c.objectType, c.framing);
        geometry = std::make_unique<FloorGeometry>(finishedGeometry(scene.snapshot(), *scene.picture));
        held = &c;
    }
    return *geometry;
}

// The last rendered frame of each case, as GL planes, to compare with its floor.
std::map<std::string, std::vector<uint8_t>> gRenderedPlanes;
// While compared is false the other two fields mean nothing; a share of 0 would otherwise read as
// full agreement.
struct Agreement {
    double differingShare = 0;  // of pixels with a channel off by more than kLevelTolerance
    int maxDifference = 0;
    bool compared = false;
};
std::map<std::string, Agreement> gAgreement;

// The output world (host order, top row first) back into GL planes.
std::vector<uint8_t> planesOfOutput(const PF_LayerDef& world) {
    // The result holds four planes of n bytes one after another: alpha, red, green, blue. The
    // output has to match this layout for compare() to pair up the right channels.
    const std::size_t w = std::size_t(world.width), h = std::size_t(world.height), n = w * h;
    std::vector<uint8_t> planes(4 * n);
    for (std::size_t r = 0; r < h; ++r) {
        const auto* row = reinterpret_cast<const uint8_t*>(world.data) + r * std::size_t(world.rowbytes);
        // GL counts rows from the bottom: with 1080 rows, output row 0 becomes GL row 1079.
        const std::size_t glRow = h - 1 - r;
        for (std::size_t x = 0; x < w; ++x) {
            const std::size_t i = glRow * w + x;
            planes[i] = row[4 * x];              // alpha
            planes[n + i] = row[4 * x + 3];      // GL red carries the layer's blue
            planes[2 * n + i] = row[4 * x + 2];  // green
            planes[3 * n + i] = row[4 * x + 1];  // GL blue carries the layer's red
        }
    }
    return planes;
}

Agreement compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    Agreement result;
    // Planes of different or zero size give a result with compared still false, which also avoids
    // dividing by zero pixels below.
    if (a.size() != b.size() || a.empty()) return result;
    const std::size_t n = a.size() / 4;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < n; ++i) {
        bool off = false;
        for (std::size_t p = 0; p < 4; ++p) {
            const int d = std::abs(int(a[p * n + i]) - int(b[p * n + i]));
            if (d > result.maxDifference) result.maxDifference = d;
            // A pixel counts once however many channels are off: channel differences of 1, 2, 0
            // and 3 add one differing pixel and raise the maximum to 3. The maximum also records
            // differences within the tolerance.
            off = off || d > kLevelTolerance;
        }
        differing += off ? 1 : 0;
    }
    result.differingShare = double(differing) / double(n);
    result.compared = true;
    return result;
}

void setElementCounters(benchmark::State& state, const FloorGeometry& geometry) {
    const double elements = double(geometry.elements);
    // SummaryReporter reads this counter back by its name, so the two strings must stay the same.
    state.counters["elements"] = elements;
    state.counters["elements_per_s"] = benchmark::Counter(elements, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(geometry.elementName);
}

void BM_Render(benchmark::State& state, const Case* c) {
    // Fetched before this function's own scene is built, because geometryFor() may make a
    // temporary EffectScene and the two should not exist together. It also keeps the building of
    // the geometry out of the timed loop.
    const FloorGeometry& geometry = geometryFor(*c);
    EffectScene scene(c->objectType, c->framing);
    for (auto _ : state) {
        state.PauseTiming();
        // Preparation is left out of the time, so the figure covers the render call alone.
        scene.prepare();
        state.ResumeTiming();
        const PF_Err err = scene.render();
        if (err != PF_Err_NONE) {
            // SkipWithError only marks the run as failed; the loop has to be left by hand.
            state.SkipWithError(("render failed with " + std::to_string(err)).c_str());
            break;
        }
    }
    // Converted after the loop, so the copying is not timed; the world still holds the last
    // iteration's frame.
    gRenderedPlanes[c->name] = planesOfOutput(scene.host.outputWorld());
    setElementCounters(state, geometry);
}

void BM_Floor(benchmark::State& state, const Case* c) {
    const FloorGeometry& geometry = geometryFor(*c);
    EffectScene scene(c->objectType, c->framing);
    const EffectSettings settings = scene.snapshot();
    // Allocated once outside the loop, so the floor's time does not include making the buffer.
    std::vector<uint8_t> planes(4 * std::size_t(kWidth) * kHeight);
    for (auto _ : state) {
        if (!drawFloor(settings, &scene.host.inData(), geometry, kWidth, kHeight, planes)) {
            state.SkipWithError("no GL context for the floor");
            break;
        }
    }
    // With the render filtered out there is nothing to compare with, and the summary says "not
    // compared".
    auto rendered = gRenderedPlanes.find(c->name);
    if (rendered != gRenderedPlanes.end()) gAgreement[c->name] = compare(rendered->second, planes);
    setElementCounters(state, geometry);
}

// The "render/" and "floor/" prefixes are what printSummary() looks up. Registering the render
// first makes it run first, which the comparison in BM_Floor relies on. Both get the same fixed
// number of iterations.
void registerPair(const Case& c) {
    const std::string name = c.name;
    benchmark::RegisterBenchmark(("render/" + name).c_str(), BM_Render, &c)
        ->Iterations(c.iterations)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("floor/" + name).c_str(), BM_Floor, &c)
        ->Iterations(c.iterations)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

// Keeps the console report and the mean real time of every run by name.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    struct Result {
        double ms = 0;
        double elements = 0;
        bool failed = false;
    };
    std::map<std::string, Result> results;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Aggregate rows share the run's function name and would overwrite its result.
            if (run.run_type != Run::RT_Iteration) continue;
            // function_name is the registered name, such as "render/Point", without the iteration
            // and real-time suffixes the console shows. With repetitions the last one stays.
            Result& r = results[run.run_name.function_name];
            r.failed = run.error_occurred;
            // The accumulated time is in seconds over all iterations: 2.5 s over 5 iterations
            // gives 500 ms. A run that stopped before finishing any gets 0 instead of a division
            // by zero.
            r.ms = run.iterations > 0 ? run.real_accumulated_time * 1e3 / double(run.iterations) : 0;
            auto e = run.counters.find("elements");
            if (e != run.counters.end()) r.elements = e->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

double totalMs(const StageProfile& profile) {
    double total = 0;
    for (int k = 0; k < profile.count; ++k) total += profile.ms[k];
    return total;
}

// One frame of an object type profiled twice, in the two modes profileStages() takes: with the
// list, and drawn as emitted.
struct Staged {
    StageProfile withList, direct;
};

void printStages(ObjectType objectType, const Staged& staged) {
    const StageProfile& profile = staged.withList;
    // Without the list profile there is no table, just the reason. A missing direct profile drops
    // the last line alone.
    if (!profile.ok) {
        std::printf("\n%s stages: not measured (%s)\n", objectName(objectType), profile.failure);
        return;
    }
    const double total = totalMs(profile);
    std::printf("\n%s, one frame by stages: %.1f ms; resident %.0f MB at the start, peak %.0f MB\n",
                objectName(objectType), total, profile.startMB, profile.peakMB);
    for (int k = 0; k < profile.count; ++k)
        std::printf("  %-40s %9.1f ms %5.1f%%   resident after %6.0f MB\n", profile.names[k], profile.ms[k],
                    total > 0 ? profile.ms[k] / total * 100 : 0, profile.residentMB[k]);
    const StageProfile& direct = staged.direct;
    if (!direct.ok) return;
    double drawing = 0;
    // Stages are picked by words in their names, so renaming a stage without "emit" or "glFinish"
    // would silently take its time out of this sum.
    for (int k = 0; k < direct.count; ++k)
        if (std::strstr(direct.names[k], "emit") || std::strstr(direct.names[k], "glFinish")) drawing += direct.ms[k];
    std::printf("  the same frame drawn as emitted, no list: %.1f ms (emit + glFinish %.1f ms), peak %.0f MB\n",
                totalMs(direct), drawing, direct.peakMB);
}

void printSummary(const SummaryReporter& reporter, const PeakMemory& peak) {
    std::printf("\nSummary (%d x %d source, real time per frame)\n", kWidth, kHeight);
    std::printf("%-13s %9s %10s %10s %6s %12s %12s  %s\n", "case", "elements", "render ms", "floor ms", "ratio",
                "render el/s", "floor el/s", "frames agree");
    std::vector<std::string> missed;
    for (const Case& c : kCases) {
        const std::string name = c.name;
        auto render = reporter.results.find("render/" + name);
        auto floor = reporter.results.find("floor/" + name);
        // A case filtered out on the command line lacks one or both results; it is passed over and
        // does not count as missed.
        if (render == reporter.results.end() || floor == reporter.results.end()) continue;
        if (render->second.failed || floor->second.failed) {
            std::printf("%-13s failed\n", name.c_str());
            missed.push_back(name + " failed");
            continue;
        }
        // For example, 90 ms over a floor of 50 ms is 1.8, which exceeds the target of 1.5 and is
        // listed as 20% over.
        const double ratio = render->second.ms / floor->second.ms;
        const double elements = render->second.elements;
        std::string agreement = "not compared";
        auto a = gAgreement.find(name);
        if (a != gAgreement.end() && a->second.compared) {
            char text[96];
            std::snprintf(text, sizeof text, "%.3f%% of pixels off by >%d (max %d)", a->second.differingShare * 100,
                          kLevelTolerance, a->second.maxDifference);
            agreement = text;
        }
        // Times are in milliseconds, so the rates divide by ms / 1000: 2,000,000 elements in 500
        // ms are 4,000,000 per second.
        std::printf("%-13s %9.0f %10.1f %10.1f %6.2f %12.3g %12.3g  %s\n", name.c_str(), elements, render->second.ms,
                    floor->second.ms, ratio, elements / (render->second.ms / 1e3),
                    elements / (floor->second.ms / 1e3), agreement.c_str());
        if (ratio > kRatioTarget) {
            char text[96];
            std::snprintf(text, sizeof text, "%s ratio %.2f > %.1f (%.0f%% over)", name.c_str(), ratio, kRatioTarget,
                          (ratio / kRatioTarget - 1) * 100);
            missed.push_back(text);
        }
    }
    if (peak.measured) {
        std::printf("Point peak resident memory: %.0f MB (%.0f MB before the render; render %.0f ms, result %d)\n",
                    peak.peakMB, peak.setUpMB, peak.renderMs, peak.err);
        if (peak.peakMB > kPeakTargetMB) {
            char text[96];
            std::snprintf(text, sizeof text, "Point peak %.0f MB > %.0f MB", peak.peakMB, kPeakTargetMB);
            missed.push_back(text);
        }
    } else {
        std::printf("Point peak resident memory: not measured (%s)\n", peak.failure);
        // A peak that could not be measured counts as missed, so "all met" cannot appear without
        // it.
        missed.push_back("Point peak not measured");
    }
    std::printf("GL renderer: %s\n", glRendererName().c_str());
    std::printf("Targets: ratio <= %.1f per object type, Point peak < %.0f MB: %s\n", kRatioTarget, kPeakTargetMB,
                missed.empty() ? "all met" : "missed");
    for (const std::string& m : missed) std::printf("  missed: %s\n", m.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // Before anything has started threads: the Point render alone in a child,
    // and one staged frame of each type with and without the list, each in a
    // child of its own.
    PeakMemory peak;
    // A forked child gets only the calling thread, so a lock held by any other thread would stay
    // locked in it; hence these measurements come before the benchmarks. A child that gives no
    // report leaves this text for the summary to show.
    if (!runInChild(peak, [] { return measureRenderPeak(ObjectType::Point); }))
        std::snprintf(peak.failure, sizeof peak.failure, "the child gave no report");
    const ObjectType types[] = {ObjectType::Point, ObjectType::Sphere, ObjectType::Surface, ObjectType::Grid};
    std::map<ObjectType, Staged> stages;
    for (ObjectType type : types) {
        for (bool useList : {true, false}) {
            // Indexing the map creates the entry on first use, and both modes of a type fill the
            // same entry.
            StageProfile& profile = useList ? stages[type].withList : stages[type].direct;
            if (!runInChild(profile, [type, useList] { return profileStages(type, useList); }))
                std::snprintf(profile.failure, sizeof profile.failure, "the child gave no report");
        }
    }

    // Registers references to the elements of kCases; a loop over copies would leave the
    // benchmarks with dangling pointers.
    for (const Case& c : kCases) registerPair(c);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The stage tables were measured before the benchmarks but are printed here, next to the
    // summary and below the console report.
    for (ObjectType type : types) printStages(type, stages[type]);
    printSummary(reporter, peak);
    benchmark::Shutdown();
    return 0;
}
