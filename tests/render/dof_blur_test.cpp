#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "render/dof_blur.h"
#include "scene/random.h"

using namespace vx;

namespace {

// Four planes of one small picture, in the blur's argument order.
struct Planes {
    A_long width, height;
    std::vector<uint8_t> alpha, red, green, blue;
    Planes(A_long w, A_long h, uint8_t fill = 0)
        : width(w), height(h), alpha(size_t(w * h), fill), red(alpha), green(alpha), blue(alpha) {}
    void set(A_long x, A_long y, uint8_t v) {
        for (auto* p : {&alpha, &red, &green, &blue}) (*p)[size_t(y * width + x)] = v;
    }
};

enum class Form { Reference, Fast };

void blur(Form form, Planes& p, const std::vector<float>& radius) {
    if (form == Form::Reference) {
        std::vector<float> accumulator(radius.size());
        blurByRadiusReference(p.width, p.height, p.alpha.data(), p.red.data(), p.green.data(), p.blue.data(),
                              radius.data(), accumulator.data());
    } else {
        blurByRadius(p.width, p.height, p.alpha.data(), p.red.data(), p.green.data(), p.blue.data(), radius.data());
    }
}

class BlurForms : public ::testing::TestWithParam<Form> {};

int countNonZero(const std::vector<uint8_t>& plane) {
    int n = 0;
    for (uint8_t v : plane) n += v != 0;
    return n;
}

// One pixel of value v at (x, y) on an otherwise black picture; what lands where.
struct SpreadCase {
    const char* name;
    A_long width, height, x, y;
    uint8_t value;
    float radius;
    int expectedNonZero;
    struct Expect {
        int dx, dy;
        uint8_t value;
    } expect[6];
};

TEST_P(BlurForms, OnePixelSpreadsOverItsDisc) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const SpreadCase cases[] = {
        {"radius 0 keeps the value", 9, 9, 4, 4, 200, 0.0f, 1, {{0, 0, 200}, {1, 0, 0}, {0, 1, 0}}},
        {"radius 0.5: 0.6 and four times 0.1", 9, 9, 4, 4, 200, 0.5f, 5,
         {{0, 0, 120}, {1, 0, 20}, {-1, 0, 20}, {0, 1, 20}, {0, -1, 20}, {1, 1, 0}}},
        {"radius 1: five fifths", 9, 9, 4, 4, 200, 1.0f, 5,
         {{0, 0, 40}, {1, 0, 40}, {-1, 0, 40}, {0, 1, 40}, {0, -1, 40}, {1, 1, 0}}},
        {"radius 12 acts as 7", 21, 21, 10, 10, 255, 12.0f, 149, {{0, 0, 1}, {7, 0, 1}, {5, 5, 0}, {8, 0, 0}}},
        {"infinite radius acts as 7", 21, 21, 10, 10, 255, inf, 149, {{0, 0, 1}, {0, 7, 1}, {0, 8, 0}}},
        {"corner disc of radius 2 keeps 6/13", 9, 9, 0, 0, 130, 2.0f, 6,
         {{0, 0, 10}, {1, 0, 10}, {2, 0, 10}, {0, 2, 10}, {1, 1, 10}, {2, 1, 0}}},
        {"background radius stays sharp", 9, 9, 4, 4, 200, kSharp, 1, {{0, 0, 200}, {1, 0, 0}}},
        {"NaN radius stays sharp", 9, 9, 4, 4, 200, nan, 1, {{0, 0, 200}, {1, 0, 0}}},
    };
    for (const SpreadCase& c : cases) {
        Planes p(c.width, c.height);
        p.set(c.x, c.y, c.value);
        std::vector<float> radius(size_t(c.width * c.height), 0.0f);
        radius[size_t(c.y * c.width + c.x)] = c.radius;
        blur(GetParam(), p, radius);
        // The alpha plane blurs like the colour planes.
        for (const std::vector<uint8_t>* plane : {&p.alpha, &p.red, &p.green, &p.blue}) {
            EXPECT_EQ(countNonZero(*plane), c.expectedNonZero) << c.name;
            for (const auto& e : c.expect) {
                if (e.dx == 0 && e.dy == 0 && e.value == 0) break;
                const size_t i = size_t((c.y + e.dy) * c.width + (c.x + e.dx));
                EXPECT_EQ((*plane)[i], e.value) << c.name << " at offset " << e.dx << ", " << e.dy;
            }
        }
    }
}

TEST_P(BlurForms, OverlappingSharesClampAt255) {
    // A bright pixel of radius 1 among sharp bright pixels: each neighbour gets
    // 255 + 51, the pixel itself only its own fifth.
    Planes p(5, 5, 255);
    std::vector<float> radius(25, kSharp);
    radius[12] = 1.0f;
    blur(GetParam(), p, radius);
    EXPECT_EQ(p.red[12], 51);
    for (int i : {7, 11, 13, 17}) EXPECT_EQ(p.red[size_t(i)], 255) << i;
    EXPECT_EQ(p.alpha[6], 255);
}

TEST_P(BlurForms, SharpPicturesStayAsTheyAre) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Planes p(13, 7);
    RandomGenerator random;
    random.seed(3);
    for (auto* plane : {&p.alpha, &p.red, &p.green, &p.blue})
        for (uint8_t& v : *plane) v = uint8_t(random.next() & 0xFF);
    const Planes before = p;
    std::vector<float> radius(size_t(13 * 7));
    for (size_t i = 0; i < radius.size(); ++i) radius[i] = i % 2 ? kSharp : nan;
    blur(GetParam(), p, radius);
    EXPECT_EQ(p.alpha, before.alpha);
    EXPECT_EQ(p.red, before.red);
    EXPECT_EQ(p.green, before.green);
    EXPECT_EQ(p.blue, before.blue);
}

INSTANTIATE_TEST_SUITE_P(BothForms, BlurForms, ::testing::Values(Form::Reference, Form::Fast),
                         [](const auto& info) { return info.param == Form::Reference ? "Reference" : "Fast"; });

TEST(DiscTables, AreasAndDistances) {
    DiscTables tables;
    buildDiscTables(tables);
    const int32_t areas[kDiscAreaEntries] = {1,   5,   13,  29,  49,  81,  113, 149, 197, 253,
                                             317, 377, 441, 529, 613, 0,   0,   0,   0};
    for (int k = 0; k < kDiscAreaEntries; ++k) EXPECT_EQ(tables.discArea[k], areas[k]) << k;
    EXPECT_FLOAT_EQ(tables.discDistance[3 * kDiscDistanceStride + 4], 5.0f);
    EXPECT_FLOAT_EQ(tables.discDistance[16 * kDiscDistanceStride + 16], std::sqrt(512.0f));
    EXPECT_FLOAT_EQ(tables.discDistance[0], 0.0f);
}

// The depth-buffer value of an eye distance for the scene's planes 2 and 10000.
float depthOf(float z) { return (10000.0f - 20000.0f / z) / 9998.0f; }

TEST(BlurRadius, FromDepthFocalDistanceAndAperture) {
    // At the focal distance, zero.
    EXPECT_NEAR(blurRadius(depthOf(500.0f), 500.0f, 10.0f), 0.0f, 1e-3f);
    // 16 * A * |1/F - 1/z| on either side of it.
    EXPECT_NEAR(blurRadius(depthOf(250.0f), 500.0f, 10.0f), 16.0f * 10.0f * (1.0f / 250 - 1.0f / 500), 1e-3f);
    EXPECT_NEAR(blurRadius(depthOf(1000.0f), 500.0f, 10.0f), 16.0f * 10.0f * (1.0f / 500 - 1.0f / 1000), 1e-3f);
    // The near plane is at 2.
    EXPECT_NEAR(blurRadius(0.0f, 2.0f, 10.0f), 0.0f, 1e-4f);
    // The cleared background, and anything within 100 of the far plane, is sharp.
    EXPECT_EQ(blurRadius(1.0f, 500.0f, 10.0f), kSharp);
    EXPECT_EQ(blurRadius(depthOf(9950.0f), 500.0f, 10.0f), kSharp);
    EXPECT_NE(blurRadius(depthOf(9800.0f), 500.0f, 10.0f), kSharp);
    // Focal distance 0 makes every radius infinite (the blur caps it at 7) ...
    EXPECT_TRUE(std::isinf(blurRadius(depthOf(1000.0f), 0.0f, 10.0f)));
    // ... and with aperture 0 as well it is not a number: the pixel stays sharp.
    EXPECT_TRUE(std::isnan(blurRadius(depthOf(1000.0f), 0.0f, 0.0f)));
}

TEST(DepthOfFieldBlur, UnfocusablePixelStaysSharp) {
    // F = 0 and A = 0: NaN radius everywhere.
    Planes p(5, 5);
    p.set(2, 2, 90);
    std::vector<float> depth(25, depthOf(300.0f));
    depthOfFieldBlur(5, 5, p.alpha.data(), p.red.data(), p.green.data(), p.blue.data(), depth.data(), 0.0f, 0.0f);
    EXPECT_EQ(p.green[12], 90);
    EXPECT_EQ(countNonZero(p.green), 1);
}

TEST(DepthOfFieldBlur, FastFormGivesTheReferenceBytes) {
    constexpr A_long kW = 97, kH = 61;
    RandomGenerator random;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        random.seed(seed);
        Planes plain(kW, kH);
        for (auto* plane : {&plain.alpha, &plain.red, &plain.green, &plain.blue}) {
            // Even seeds: flat planes at one depth, whose sums land next to whole
            // numbers, so that another order of additions shows in the truncated bytes.
            const uint8_t flat = uint8_t(1 + random.next() % 255);
            for (uint8_t& v : *plane) {
                const int r = random.next();
                v = seed % 2 == 0 ? flat : r % 5 == 0 ? 0 : uint8_t(r & 0xFF);
            }
        }
        std::vector<float> depth(size_t(kW * kH));
        const float flatDepth = random.draw() * 0.9999f;
        for (float& d : depth) d = seed % 2 == 0 ? flatDepth : random.next() % 7 == 0 ? 1.0f : random.draw() * 0.9999f;
        const float focal = 1.0f + random.draw() * 2000.0f;
        const float aperture = random.draw() * (seed % 3 ? 50.0f : 400.0f);

        Planes fast = plain;
        std::vector<float> plainDepth = depth, fastDepth = depth, accumulator(depth.size());
        depthOfFieldBlurReference(kW, kH, plain.alpha.data(), plain.red.data(), plain.green.data(),
                                  plain.blue.data(), plainDepth.data(), accumulator.data(), focal, aperture);
        depthOfFieldBlur(kW, kH, fast.alpha.data(), fast.red.data(), fast.green.data(), fast.blue.data(),
                         fastDepth.data(), focal, aperture);
        EXPECT_EQ(fast.alpha, plain.alpha) << "seed " << seed;
        EXPECT_EQ(fast.red, plain.red) << "seed " << seed;
        EXPECT_EQ(fast.green, plain.green) << "seed " << seed;
        EXPECT_EQ(fast.blue, plain.blue) << "seed " << seed;
        EXPECT_EQ(std::memcmp(fastDepth.data(), plainDepth.data(), depth.size() * sizeof(float)), 0);
    }
}

}  // namespace

namespace {

// The bytes hide most reorderings of the additions; the sums show every one.
TEST(DepthOfFieldBlur, FastFormAddsInTheReferenceOrder) {
    constexpr A_long kW = 53, kH = 41;
    constexpr size_t kN = size_t(kW * kH);
    RandomGenerator random;
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        random.seed(seed * 11);
        Planes p(kW, kH);
        for (auto* plane : {&p.alpha, &p.red, &p.green, &p.blue})
            for (uint8_t& v : *plane) v = uint8_t(random.next() & 0xFF);
        std::vector<float> radius(kN);
        for (float& r : radius) r = random.next() % 9 == 0 ? kSharp : random.draw() * 9.0f;

        std::vector<float> fast[4] = {std::vector<float>(kN), std::vector<float>(kN), std::vector<float>(kN),
                                      std::vector<float>(kN)};
        discSums(kW, kH, p.alpha.data(), p.red.data(), p.green.data(), p.blue.data(), radius.data(),
                 fast[0].data(), fast[1].data(), fast[2].data(), fast[3].data());
        const std::vector<uint8_t>* planes[4] = {&p.alpha, &p.red, &p.green, &p.blue};
        for (int c = 0; c < 4; ++c) {
            std::vector<float> plain(kN);
            discSumsReference(kW, kH, planes[c]->data(), radius.data(), plain.data());
            EXPECT_EQ(std::memcmp(plain.data(), fast[c].data(), kN * sizeof(float)), 0)
                << "seed " << seed << " plane " << c;
        }
    }
}

}  // namespace

namespace {

// Threads sum bands of columns; a band's edge columns take shares from both
// sides, so a pixel missed or counted twice, or shares taken in another order,
// shows in the sums.
TEST(DepthOfFieldBlur, ThreadsGiveTheOneThreadSumsAndBytes) {
    struct Case {
        A_long width, height;
        int threads;
    };
    const Case cases[] = {
        {130, 21, 2},   // two bands
        {453, 17, 7},   // seven bands of 64 or 65 columns
        {1000, 9, 15},  // more threads than cores here, bands of 66 or 67
        {1000, 9, 4},   // eight bands taken in turn by four threads
        {389, 6, 3},    // six bands, three threads
        {100, 12, 8},   // too narrow for more than one band
        {64, 3, 64},    // one band
    };
    RandomGenerator random;
    for (const Case& c : cases) {
        random.seed(uint32_t(c.width * 31 + c.threads));
        const size_t n = size_t(c.width * c.height);
        Planes p(c.width, c.height);
        for (auto* plane : {&p.alpha, &p.red, &p.green, &p.blue})
            for (uint8_t& v : *plane) v = random.next() % 4 == 0 ? 0 : uint8_t(random.next() & 0xFF);
        std::vector<float> radius(n);
        for (float& r : radius) r = random.next() % 9 == 0 ? kSharp : random.draw() * 9.0f;

        std::vector<std::vector<float>> one(4, std::vector<float>(n)), many(4, std::vector<float>(n));
        discSums(c.width, c.height, p.alpha.data(), p.red.data(), p.green.data(), p.blue.data(), radius.data(),
                 one[0].data(), one[1].data(), one[2].data(), one[3].data(), 1);
        discSums(c.width, c.height, p.alpha.data(), p.red.data(), p.green.data(), p.blue.data(), radius.data(),
                 many[0].data(), many[1].data(), many[2].data(), many[3].data(), c.threads);
        for (int plane = 0; plane < 4; ++plane)
            EXPECT_EQ(std::memcmp(one[plane].data(), many[plane].data(), n * sizeof(float)), 0)
                << c.width << " x " << c.height << ", " << c.threads << " threads, plane " << plane;

        Planes threaded = p;
        blurByRadius(c.width, c.height, p.alpha.data(), p.red.data(), p.green.data(), p.blue.data(), radius.data(), 1);
        blurByRadius(c.width, c.height, threaded.alpha.data(), threaded.red.data(), threaded.green.data(),
                     threaded.blue.data(), radius.data(), c.threads);
        EXPECT_EQ(threaded.alpha, p.alpha) << c.width << " x " << c.height << ", " << c.threads << " threads";
        EXPECT_EQ(threaded.red, p.red) << c.width << " x " << c.height << ", " << c.threads << " threads";
        EXPECT_EQ(threaded.green, p.green) << c.width << " x " << c.height << ", " << c.threads << " threads";
        EXPECT_EQ(threaded.blue, p.blue) << c.width << " x " << c.height << ", " << c.threads << " threads";
    }
}

TEST(DepthOfFieldBlur, ThreadedWholeBlurGivesTheReferenceBytes) {
    constexpr A_long kW = 389, kH = 23;
    const size_t n = size_t(kW * kH);
    RandomGenerator random;
    random.seed(5);
    Planes plain(kW, kH);
    for (auto* plane : {&plain.alpha, &plain.red, &plain.green, &plain.blue})
        for (uint8_t& v : *plane) v = uint8_t(random.next() & 0xFF);
    std::vector<float> depth(n);
    for (float& d : depth) d = random.next() % 7 == 0 ? 1.0f : random.draw() * 0.9999f;
    Planes threaded = plain;
    std::vector<float> plainDepth = depth, threadedDepth = depth, accumulator(n);
    depthOfFieldBlurReference(kW, kH, plain.alpha.data(), plain.red.data(), plain.green.data(), plain.blue.data(),
                              plainDepth.data(), accumulator.data(), 300.0f, 40.0f);
    depthOfFieldBlur(kW, kH, threaded.alpha.data(), threaded.red.data(), threaded.green.data(), threaded.blue.data(),
                     threadedDepth.data(), 300.0f, 40.0f, 6);
    EXPECT_EQ(threaded.alpha, plain.alpha);
    EXPECT_EQ(threaded.red, plain.red);
    EXPECT_EQ(threaded.green, plain.green);
    EXPECT_EQ(threaded.blue, plain.blue);
    EXPECT_EQ(std::memcmp(threadedDepth.data(), plainDepth.data(), n * sizeof(float)), 0);
}

}  // namespace

namespace {

// Bands are split by the work their pixels bring, so a picture whose discs are
// large on one side only gets bands of very different widths; each band also
// sums in a window that slides across it. Every split and every slide must
// leave the one-thread sums and the reference's.
TEST(DepthOfFieldBlur, UnevenWorkGivesTheReferenceSums) {
    struct Case {
        const char* name;
        A_long width, height;
        int threads;
        A_long heavyFrom, heavyTo;  // columns of radius 6.5; the rest 0.4, every third pixel 0
    };
    const Case cases[] = {
        {"heavy left", 700, 13, 4, 0, 200},
        {"heavy right", 700, 13, 9, 560, 700},
        {"heavy stripe", 900, 11, 7, 300, 340},
        {"one band over several windows", 333, 19, 1, 100, 140},
    };
    RandomGenerator random;
    for (const Case& c : cases) {
        random.seed(uint32_t(c.width + c.threads));
        const size_t n = size_t(c.width * c.height);
        Planes p(c.width, c.height);
        for (auto* plane : {&p.alpha, &p.red, &p.green, &p.blue})
            for (size_t i = 0; i < n; ++i) (*plane)[i] = i % 3 == 0 ? 0 : uint8_t(random.next() & 0xFF);
        std::vector<float> radius(n);
        for (size_t i = 0; i < n; ++i) {
            const A_long x = A_long(i % size_t(c.width));
            radius[i] = x >= c.heavyFrom && x < c.heavyTo ? 6.5f : 0.4f;
        }
        std::vector<std::vector<float>> many(4, std::vector<float>(n));
        discSums(c.width, c.height, p.alpha.data(), p.red.data(), p.green.data(), p.blue.data(), radius.data(),
                 many[0].data(), many[1].data(), many[2].data(), many[3].data(), c.threads);
        const std::vector<uint8_t>* planes[4] = {&p.alpha, &p.red, &p.green, &p.blue};
        for (int plane = 0; plane < 4; ++plane) {
            std::vector<float> plain(n);
            discSumsReference(c.width, c.height, planes[plane]->data(), radius.data(), plain.data());
            EXPECT_EQ(std::memcmp(plain.data(), many[plane].data(), n * sizeof(float)), 0)
                << c.name << ", plane " << plane;
        }

        Planes reference = p, threaded = p;
        std::vector<float> accumulator(n);
        blurByRadiusReference(c.width, c.height, reference.alpha.data(), reference.red.data(),
                              reference.green.data(), reference.blue.data(), radius.data(), accumulator.data());
        blurByRadius(c.width, c.height, threaded.alpha.data(), threaded.red.data(), threaded.green.data(),
                     threaded.blue.data(), radius.data(), c.threads);
        EXPECT_EQ(threaded.alpha, reference.alpha) << c.name;
        EXPECT_EQ(threaded.red, reference.red) << c.name;
        EXPECT_EQ(threaded.green, reference.green) << c.name;
        EXPECT_EQ(threaded.blue, reference.blue) << c.name;
    }
}

}  // namespace

namespace {

// A frame's blur keeps its sums in the rest of the read-back block, as much as
// there is: with room, with room at an odd address, with too little (then the
// heap), the bytes are those of the blur on its own memory. The scratch starts
// dirty, as a reused block may.
TEST(DepthOfFieldBlur, SumsInScratchGiveTheSameBytes) {
    constexpr A_long kW = 400, kH = 15;
    constexpr int kThreads = 5;
    const size_t n = size_t(kW * kH);
    // Five windows (one a thread) of 32 columns of (15 + 16) entries, 16 bytes
    // each, and the held edges of six bands (two a thread, as wide as 400 allows).
    constexpr size_t kBands = 6;
    const size_t needed = size_t(kThreads) * 32 * (kH + 16) * 16 + kBands * 16 * kH * 4;
    struct Case {
        const char* name;
        size_t offset, bytes;
    } cases[] = {
        {"room", 0, needed},
        {"room at an odd address", 3, needed + 13},
        {"one byte short", 0, needed - 1},
        {"none", 0, 0},
    };
    RandomGenerator random;
    random.seed(77);
    Planes source(kW, kH);
    for (auto* plane : {&source.alpha, &source.red, &source.green, &source.blue})
        for (uint8_t& v : *plane) v = uint8_t(random.next() & 0xFF);
    std::vector<float> radius(n);
    for (float& r : radius) r = random.next() % 5 == 0 ? kSharp : random.draw() * 8.0f;
    Planes expected = source;
    blurByRadius(kW, kH, expected.alpha.data(), expected.red.data(), expected.green.data(), expected.blue.data(),
                 radius.data(), 1);
    for (const Case& c : cases) {
        std::vector<uint8_t> block(needed + 16, 0x47);  // floats of 51 015
        Planes p = source;
        blurByRadius(kW, kH, p.alpha.data(), p.red.data(), p.green.data(), p.blue.data(), radius.data(), kThreads,
                     BlurScratch{c.bytes ? block.data() + c.offset : nullptr, c.bytes});
        EXPECT_EQ(p.alpha, expected.alpha) << c.name;
        EXPECT_EQ(p.red, expected.red) << c.name;
        EXPECT_EQ(p.green, expected.green) << c.name;
        EXPECT_EQ(p.blue, expected.blue) << c.name;
    }
}

}  // namespace
