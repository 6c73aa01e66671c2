// A whole 1920 x 1080 Sphere frame through the stand-in host with depth of
// field and without, the two alternating (the order turned every pair) so a
// busy machine slows both alike. Two kinds of pairs:
// - first frames: each render in a fresh child process, as `voxtera render`
//   draws a still (fresh pages for every block the frame borrows);
// - later frames: renders one after another in this process, as a shot or the
//   studio draws them (the host's kept blocks, no fresh pages).
// Prints the medians of both, their ratio and the median of the pairs' ratios.
//   bench_dof_frame [PAIRS]   (default 15)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/render_child.h"
#include "bench/render_scene.h"
#include "params/controls.h"

using namespace benchrender;

namespace {

int controlIndex(const char* field) {
    const Control* control = findControlByField(field);
    if (!control) {
        std::fprintf(stderr, "bench_dof_frame: no control for %s\n", field);
        std::exit(2);
    }
    return control->index;
}

// The scene of bench/whole_process.sh's depth-of-field figure: spheres seen by
// the effect's own camera, focused at 200 with aperture 8.
void setUp(EffectScene& scene, bool depthOfField) {
    scene.host.setCheckbox(controlIndex("useCompositionCamera"), false);
    scene.host.setFixed(controlIndex("focalDistance"), 200);
    scene.host.setFixed(controlIndex("aperture"), 8);
    scene.host.setCheckbox(controlIndex("depthOfField"), depthOfField);
}

struct Timed {
    double ms = 0;
    int err = -1;
};

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

Timed renderOnce(EffectScene& scene) {
    scene.prepare();
    const auto start = std::chrono::steady_clock::now();
    const PF_Err err = scene.render();
    return Timed{millisecondsSince(start), static_cast<int>(err)};
}

Timed firstFrame(bool depthOfField) {
    Timed timed;
    if (!runInChild(timed, [depthOfField] {
            EffectScene scene(ObjectType::Sphere);
            setUp(scene, depthOfField);
            return renderOnce(scene);
        }))
        timed.err = -1;
    return timed;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

struct Pairs {
    std::vector<double> without, with, ratios;
    bool failed = false;
    void add(const Timed& off, const Timed& on) {
        if (off.err != 0 || on.err != 0) {
            failed = true;
            return;
        }
        without.push_back(off.ms);
        with.push_back(on.ms);
        ratios.push_back(on.ms / off.ms);
    }
    void print(const char* what) const {
        if (failed || without.empty()) {
            std::printf("%-14s a render failed\n", what);
            return;
        }
        const double a = median(without), b = median(with);
        std::printf("%-14s %10.1f %10.1f %7.3f %12.3f  (pairs %.3f to %.3f)\n", what, a, b, b / a, median(ratios),
                    *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    }
};

template <typename Render>
Pairs alternate(int pairs, Render render) {
    Pairs result;
    for (int k = 0; k < pairs; ++k) {
        Timed off, on;
        if (k % 2 == 0) {
            off = render(false);
            on = render(true);
        } else {
            on = render(true);
            off = render(false);
        }
        result.add(off, on);
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::atoi(argv[1]) : 15;
    if (pairs < 1) {
        std::fprintf(stderr, "bench_dof_frame: PAIRS must be a whole number of 1 or more, not \"%s\"\n", argv[1]);
        return 2;
    }
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("1920 x 1080 Sphere frame (renderFrame alone), depth of field off and on, %d pairs, "
                "LP_NUM_THREADS %s\n",
                pairs, threads ? threads : "unset (all cores)");
    std::printf("%-14s %10s %10s %7s %12s\n", "frames", "without ms", "with ms", "ratio", "pair median");

    // Children first: they fork before this process has started any thread.
    alternate(pairs, firstFrame).print("first frames");

    // One host at a time in a process: one scene, its checkbox turned.
    EffectScene scene(ObjectType::Sphere);
    auto render = [&scene](bool depthOfField) {
        setUp(scene, depthOfField);
        return renderOnce(scene);
    };
    render(true);  // the blocks of both kinds kept and Mesa started before the clock
    render(false);
    alternate(pairs, render).print("later frames");
    return 0;
}
