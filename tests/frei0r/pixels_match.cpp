// pixels_match A.png B.png [LEVELS]: exit 0 when both pictures have the same size
// and no channel of any pixel differs by more than LEVELS (default 0); else says
// where they differ first and by how much, and exits 1.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "media/image_io.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: pixels_match A.png B.png [LEVELS]\n");
        return 2;
    }
    try {
        const vmedia::RgbaImage a = vmedia::loadImage(argv[1]);
        const vmedia::RgbaImage b = vmedia::loadImage(argv[2]);
        const int allowed = argc > 3 ? std::atoi(argv[3]) : 0;
        if (a.width != b.width || a.height != b.height) {
            std::fprintf(stderr, "%s is %d x %d, %s is %d x %d\n", argv[1], a.width, a.height, argv[2], b.width,
                         b.height);
            return 1;
        }
        size_t over = 0, first = 0;
        int worst = 0;
        for (size_t i = 0; i < a.rgba.size(); ++i) {
            const int d = std::abs(int(a.rgba[i]) - int(b.rgba[i]));
            if (d > allowed && over++ == 0) first = i;
            if (d > worst) worst = d;
        }
        if (over == 0) return 0;
        const size_t pixel = first / 4;
        std::fprintf(stderr, "%s and %s differ in %zu channels by up to %d levels (%d allowed); first at x %zu, y %zu\n",
                     argv[1], argv[2], over, worst, allowed, pixel % size_t(a.width), pixel / size_t(a.width));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
