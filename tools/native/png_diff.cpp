// Compares two pictures pixel by pixel, for checking the Windows build's
// frames against the Linux build's: how many pixels differ in red, green or
// blue, by how much at most, and how many differ in alpha alone.
//   voxtera_png_diff A.png B.png [--max-rgb-pixels N] [--max-rgb-step S]
// Exit status 0 when the sizes match and at most N pixels differ in RGB, by at
// most S (a limit not given is none; with neither given, the RGB must be
// equal), 1 when more do, 2 when a file cannot be read or the sizes differ.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <stb/stb_image.h>

namespace {

struct Picture {
    std::unique_ptr<stbi_uc, void (*)(void*)> rgba{nullptr, stbi_image_free};
    int width = 0, height = 0;
};

bool load(const char* path, Picture& out) {
    int channels = 0;
    out.rgba.reset(stbi_load(path, &out.width, &out.height, &channels, 4));
    if (!out.rgba) std::fprintf(stderr, "voxtera_png_diff: cannot read %s: %s\n", path, stbi_failure_reason());
    return bool(out.rgba);
}

bool readLimit(const char* text, long& limit) {
    char* end = nullptr;
    limit = std::strtol(text, &end, 10);
    return end && end != text && !*end && limit >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    long allowedPixels = -1, allowedStep = -1;  // -1: not given
    bool usage = argc < 3 || argc % 2 == 0;
    for (int i = 3; !usage && i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--max-rgb-pixels") == 0) usage = !readLimit(argv[i + 1], allowedPixels);
        else if (std::strcmp(argv[i], "--max-rgb-step") == 0) usage = !readLimit(argv[i + 1], allowedStep);
        else usage = true;
    }
    if (usage) {
        std::fprintf(stderr, "usage: %s A.png B.png [--max-rgb-pixels N] [--max-rgb-step S]\n", argv[0]);
        return 2;
    }
    if (allowedPixels < 0 && allowedStep < 0) allowedPixels = 0;
    Picture a, b;
    if (!load(argv[1], a) || !load(argv[2], b)) return 2;
    if (a.width != b.width || a.height != b.height) {
        std::printf("sizes differ: %d x %d and %d x %d\n", a.width, a.height, b.width, b.height);
        return 2;
    }
    const long pixels = long(a.width) * a.height;
    long rgbDiffering = 0, alphaOnly = 0;
    int maxRgb = 0, maxAlpha = 0;
    for (long i = 0; i < pixels; ++i) {
        const stbi_uc* p = a.rgba.get() + 4 * i;
        const stbi_uc* q = b.rgba.get() + 4 * i;
        int rgb = 0;
        for (int c = 0; c < 3; ++c) rgb = std::max(rgb, std::abs(int(p[c]) - int(q[c])));
        const int alpha = std::abs(int(p[3]) - int(q[3]));
        if (rgb) ++rgbDiffering;
        else if (alpha) ++alphaOnly;
        maxRgb = std::max(maxRgb, rgb);
        maxAlpha = std::max(maxAlpha, alpha);
    }
    std::printf("%d x %d: %ld of %ld pixels differ in RGB (largest step %d), %ld more in alpha only "
                "(largest alpha step %d)\n",
                a.width, a.height, rgbDiffering, pixels, maxRgb, alphaOnly, maxAlpha);
    const bool fewEnough = allowedPixels < 0 || rgbDiffering <= allowedPixels;
    const bool smallEnough = allowedStep < 0 || maxRgb <= allowedStep;
    return fewEnough && smallEnough ? 0 : 1;
}
