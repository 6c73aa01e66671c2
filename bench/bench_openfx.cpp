// Frames through Voxtera.ofx.bundle in the OpenFX test host, one after another
// as a host renders a shot: a still picture, Y Rotation keyed from -35 to 35
// over the frames.
//   bench_openfx BUNDLE_FOLDER PICTURE FRAMES [--memory]
// Prints the seconds and frames a second; with --memory the resident size every
// 50 frames (a flat line: nothing kept from frame to frame).
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "host/process_memory.h"
#include "tests/openfx/test_host.h"

namespace {

long residentKib() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_openfx BUNDLE_FOLDER PICTURE FRAMES [--memory]\n");
        return 2;
    }
    const bool memory = argc > 4 && std::string(argv[4]) == "--memory";
    // As the command does; a host process keeps its own heap its own way.
    if (std::getenv("KEEP_HEAP")) vhost::keepHeapBetweenFrames();
    const int frames = std::atoi(argv[3]);
    const vmedia::RgbaImage picture = vmedia::loadImage(argv[2]);
    ofxtest::PluginFolder folder(argv[1]);
    auto instance = folder.create("com.quellmark.voxtera", kOfxImageEffectContextFilter, picture.width, picture.height);
    if (!instance) {
        std::fprintf(stderr, "bench_openfx: no com.quellmark.voxtera in %s\n", argv[1]);
        return 1;
    }
    instance->frameRate = 24;
    instance->feeds[kOfxImageEffectSimpleSourceClipName].picture = [&picture](double) { return picture; };
    instance->keys("rotationY").keys = {{0, {-35}}, {double(frames - 1), {35}}};
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        if (instance->renderFrame(f).status != kOfxStatOK) {
            std::fprintf(stderr, "bench_openfx: frame %d failed\n", f);
            return 1;
        }
        if (memory && (f == 0 || (f + 1) % 50 == 0)) std::printf("frame %d resident %ld KiB\n", f + 1, residentKib());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d frames of %d x %d in %.3f s: %.3f frames a second\n", frames, picture.width, picture.height,
                seconds, frames / seconds);
    return 0;
}
