// The memory a shot is refused for: the figure, what the machine has, and the
// largest --jobs that fits, before anything renders.
#include <gtest/gtest.h>

#include <filesystem>

#include "shot/memory_estimate.h"
#include "test_support.h"

namespace {

using vshot::ShotSizes;

const ShotSizes kDolly{720 * 480, {720 * 480, 720 * 480}};
const ShotSizes kClip8k{8000LL * 8000, {8000LL * 8000}};
const ShotSizes kLargest{16384LL * 16384, {16384LL * 16384, 16384LL * 16384}};

TEST(MemoryEstimate, TheLargestJobsThatFitIsTheBound) {
    struct Case {
        ShotSizes sizes;
        uint64_t available;
    } cases[] = {
        {kDolly, 2'000'000'000}, {kDolly, 24'000'000'000}, {kDolly, 100'000'000},
        {kClip8k, 16'000'000'000}, {kClip8k, 4'000'000'000}, {kLargest, 24'000'000'000},
    };
    for (const Case& c : cases) {
        const int fits = vshot::largestJobsThatFit(c.sizes, c.available);
        if (fits == 0) {
            EXPECT_GT(vshot::shotBytes(c.sizes, 1), c.available);
            continue;
        }
        EXPECT_LE(vshot::shotBytes(c.sizes, fits), c.available);
        EXPECT_GT(vshot::shotBytes(c.sizes, fits + 1), c.available);
        EXPECT_EQ(vshot::memoryRefusal(c.sizes, fits, c.available), "");
        EXPECT_NE(vshot::memoryRefusal(c.sizes, fits + 1, c.available), "");
    }
    // As measured: the dolly about 180 MB a process, an 8000 x 8000 H.264 frame about 4.7 GB.
    EXPECT_NEAR(double(vshot::processBytes(kDolly)), 180e6, 20e6);
    EXPECT_NEAR(double(vshot::processBytes(kClip8k)), 4.7e9, 0.5e9);
    // A dolly worker at --jobs 15 on a loaded machine peaked at 613 MB.
    EXPECT_GE(double(vshot::workerBytes(kDolly)), 613e6);
    EXPECT_EQ(vshot::shotBytes(kDolly, 15), 15 * vshot::workerBytes(kDolly) + vshot::processBytes(kDolly));
}

TEST(MemoryEstimate, RefusalNamesTheFigureAndTheJobsThatFit) {
    EXPECT_EQ(vshot::memoryRefusal(kDolly, 24, 2'000'000'000),
              "the shot needs about 15.7 GB of memory (--jobs 24: 24 workers of 647 MB at their peak and their "
              "parent of 185 MB), and this machine has 2.0 GB free; use --jobs 2 or fewer");
    EXPECT_EQ(vshot::memoryRefusal(kClip8k, 1, 4'000'000'000),
              "the shot needs about 4.8 GB of memory, and this machine has 4.0 GB free; render it smaller "
              "(--downsample, or a smaller composition and footage)");
    EXPECT_EQ(vshot::memoryRefusal(kDolly, 64, 0), "");  // unknown: not refused on a guess
}

// Through the command: refused with exit 2 before the plug-in is even looked for.
TEST(MemoryEstimate, AShotBeyondTheMachineIsRefusedBeforeRendering) {
    ScratchDir dir;
    writeTestPicture(dir / "photo.png", 96, 64);
    writeText(dir / "huge.json",
              R"({"composition": {"width": 16384, "height": 16384, "frameRate": 24, "duration": 64},
                  "layers": [{"name": "Photo", "type": "footage", "source": "photo.png",
                              "effect": {"objectType": "Point"}}]})");
    const RunResult r = runVoxtera(
        {"--plugin", dir / "none.so", "render", dir / "huge.json", "-o", dir / "out/f_####.png", "--jobs", "64"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("the shot needs about "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" GB of memory (--jobs 64: 64 workers of 15.6 GB at their peak and their parent of 4.5 GB), "
                         "and this machine has "),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(r.err.find("or fewer") != std::string::npos || r.err.find("render it smaller") != std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
}

}  // namespace
