// Prints fingerprints of the depth-of-field blur on fixed pseudo-random
// pictures: the bytes of its fast and plain forms and the bit patterns of the
// float sums behind them. Built by the Linux and the Windows build alike, so
// scripts/test-windows.sh can check that both builds compute the very same
// floats. Exit status 1 when the two forms disagree.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "render/dof_blur.h"
#include "scene/random.h"

using namespace vx;

namespace {

struct Fnv {
    uint64_t h = 1469598103934665603ull;
    void add(const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
};

struct Picture {
    A_long width, height;
    std::vector<uint8_t> planes[4];  // alpha, red, green, blue
    std::vector<float> depth;
};

Picture makePicture(A_long width, A_long height, uint32_t seed) {
    RandomGenerator random;
    random.seed(seed);
    Picture p{width, height, {}, {}};
    const size_t n = size_t(width) * size_t(height);
    for (auto& plane : p.planes) {
        plane.resize(n);
        for (auto& v : plane) v = uint8_t(random.next() & 0xFF);
    }
    p.depth.resize(n);
    for (auto& d : p.depth) {
        // Mostly within reach of the focal plane, some far background.
        const float u = random.draw();
        d = u < 0.1f ? 1.0f : 0.98f + 0.0199f * u;
    }
    return p;
}

uint64_t bytesHash(const Picture& p) {
    Fnv f;
    for (const auto& plane : p.planes) f.add(plane.data(), plane.size());
    return f.h;
}

}  // namespace

int main() {
    struct Case {
        A_long width, height;
        uint32_t seed;
        float focalDistance, aperture;
    };
    const Case cases[] = {
        {1, 1, 1, 400.0f, 25.0f}, {17, 9, 2, 300.0f, 40.0f}, {64, 48, 3, 500.0f, 12.5f}, {120, 80, 4, 250.0f, 90.0f},
    };
    bool same = true;
    for (const Case& c : cases) {
        Picture fast = makePicture(c.width, c.height, c.seed);
        Picture plain = fast;
        const size_t n = fast.depth.size();

        // The float sums of both forms, from the same radii.
        std::vector<float> radius(n);
        for (size_t i = 0; i < n; ++i) radius[i] = blurRadius(fast.depth[i], c.focalDistance, c.aperture);
        std::vector<float> sums[4], plainSums(n);
        for (auto& s : sums) s.resize(n);
        discSums(c.width, c.height, fast.planes[0].data(), fast.planes[1].data(), fast.planes[2].data(),
                 fast.planes[3].data(), radius.data(), sums[0].data(), sums[1].data(), sums[2].data(), sums[3].data());
        Fnv sumsHash, plainSumsHash;
        for (int c4 = 0; c4 < 4; ++c4) {
            sumsHash.add(sums[c4].data(), n * sizeof(float));
            discSumsReference(c.width, c.height, fast.planes[c4].data(), radius.data(), plainSums.data());
            plainSumsHash.add(plainSums.data(), n * sizeof(float));
        }

        std::vector<float> scratch(n);
        depthOfFieldBlur(c.width, c.height, fast.planes[0].data(), fast.planes[1].data(), fast.planes[2].data(),
                         fast.planes[3].data(), fast.depth.data(), c.focalDistance, c.aperture);
        depthOfFieldBlurReference(c.width, c.height, plain.planes[0].data(), plain.planes[1].data(),
                                  plain.planes[2].data(), plain.planes[3].data(), plain.depth.data(), scratch.data(),
                                  c.focalDistance, c.aperture);
        const uint64_t fastBytes = bytesHash(fast), plainBytes = bytesHash(plain);
        std::printf("%ldx%ld seed %u: sums %016llx plain sums %016llx bytes %016llx plain bytes %016llx\n",
                    long(c.width), long(c.height), unsigned(c.seed), (unsigned long long)sumsHash.h,
                    (unsigned long long)plainSumsHash.h, (unsigned long long)fastBytes,
                    (unsigned long long)plainBytes);
        same = same && sumsHash.h == plainSumsHash.h && fastBytes == plainBytes;
    }
    if (!same) std::printf("the fast and the plain form disagree\n");
    return same ? 0 : 1;
}
