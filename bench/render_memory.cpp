/*
 * Reads this process's memory figures from the kernel's status text and measures one render's time
 * and peak with them.
 */
#include "bench/render_memory.h"

#include <chrono>
#include <cstdio>
#include <exception>

#include "bench/render_scene.h"

namespace benchrender {

namespace {

double statusMB(const char* format) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    double mb = 0;
    while (std::fgets(line, sizeof line, f)) {
        long kb = 0;
        // The literal text in the format has to match before the number is read, so other lines
        // give no conversion; 2048 kB becomes 2.0.
        if (std::sscanf(line, format, &kb) == 1) {
            mb = kb / 1024.0;
            break;
        }
    }
    std::fclose(f);
    return mb;
}

}  // namespace

double peakResidentMB() { return statusMB("VmHWM: %ld kB"); }
double residentMB() { return statusMB("VmRSS: %ld kB"); }

PeakMemory measureRenderPeak(ObjectType objectType) {
    PeakMemory report;
    try {
        EffectScene scene(objectType);
        scene.prepare();
        // The peak figure does not fall when memory is freed, so the set-up's share must be read
        // before rendering.
        report.setUpMB = peakResidentMB();
        const auto start = std::chrono::steady_clock::now();
        report.err = scene.render();
        report.renderMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        report.peakMB = peakResidentMB();
        report.measured = true;
    } catch (const std::exception& e) {
        std::snprintf(report.failure, sizeof report.failure, "%s", e.what());
    }
    return report;
}

}  // namespace benchrender
