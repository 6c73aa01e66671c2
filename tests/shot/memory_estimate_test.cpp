// The memory a shot is refused for: the figure, what the machine has, and the
// largest --jobs that fits, before anything renders.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "shot/memory_estimate.h"
#include "test_support.h"

namespace {

using vshot::ShotSizes;

// Each product is width times height, so these are pixel counts. The dolly is small enough to test
// how many jobs fit, while the other two test a single process that is itself large.
const ShotSizes kDolly{720 * 480, {720 * 480, 720 * 480}};
const ShotSizes kClip8k{8000LL * 8000, {8000LL * 8000}};
const ShotSizes kLargest{16384LL * 16384, {16384LL * 16384, 16384LL * 16384}};

// The bound is checked from both sides: the returned count must fit and one more must not, so an
// estimate that is off by one job in either direction fails.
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
        // Zero means that not even one job fits, as with the dolly's roughly 180 MB against 100
        // MB. The checks below need a count that fits, so this case ends here.
        if (fits == 0) {
            EXPECT_GT(vshot::shotBytes(c.sizes, 1), c.available);
            continue;
        }
        EXPECT_LE(vshot::shotBytes(c.sizes, fits), c.available);
        EXPECT_GT(vshot::shotBytes(c.sizes, fits + 1), c.available);
        // An empty refusal means the shot may run. The refusal has to change at the same job count
        // as the bound, or its advice would name a count that is itself refused.
        EXPECT_EQ(vshot::memoryRefusal(c.sizes, fits, c.available), "");
        EXPECT_NE(vshot::memoryRefusal(c.sizes, fits + 1, c.available), "");
    }
    // As measured: the dolly about 180 MB a process, an 8000 x 8000 H.264 frame about 4.7 GB.
    EXPECT_NEAR(double(vshot::processBytes(kDolly)), 180e6, 20e6);
    EXPECT_NEAR(double(vshot::processBytes(kClip8k)), 4.7e9, 0.5e9);
    // A dolly worker at --jobs 15 on a loaded machine peaked at 613 MB.
    EXPECT_GE(double(vshot::workerBytes(kDolly)), 613e6);
    // The parent's own memory is added once on top of the workers, not counted as one of them.
    EXPECT_EQ(vshot::shotBytes(kDolly, 15), 15 * vshot::workerBytes(kDolly) + vshot::processBytes(kDolly));
}

TEST(MemoryEstimate, RefusalNamesTheFigureAndTheJobsThatFit) {
    // 24 workers x 647 MB + 185 MB is about 15.7 GB. The advice follows from the same sum: two
    // jobs need 1479 MB, three need 2126 MB, and 2000 MB are free.
    EXPECT_EQ(vshot::memoryRefusal(kDolly, 24, 2'000'000'000),
              "the shot needs about 15.7 GB of memory (--jobs 24: 24 workers of 647 MB at their peak and their "
              "parent of 185 MB), and this machine has 2.0 GB free; use --jobs 2 or fewer");
    // With a single job there are no workers to list and no lower count to suggest, so the advice
    // turns to the size of the shot.
    EXPECT_EQ(vshot::memoryRefusal(kClip8k, 1, 4'000'000'000),
              "the shot needs about 4.8 GB of memory, and this machine has 4.0 GB free; render it smaller "
              "(--downsample, or a smaller composition and footage)");
    EXPECT_EQ(vshot::memoryRefusal(kDolly, 64, 0), "");  // unknown: not refused on a guess

    // Free memory is compared with the whole shot, the address-space limit with each process
    // alone. Four dolly jobs need about 2.8 GB of the 24 GB free, yet one worker's 647 MB exceeds
    // the 500 MB limit. A lone process of about 185 MB fits, hence the advice of --jobs 1. The
    // last row passes both comparisons.
    const struct {
        vshot::MemoryRoom room;
        const ShotSizes& sizes;
        int jobs;
        const char* said;
    } limits[] = {
        {{1'500'000'000, "the memory cgroup /slurm/uid_0/job_7", 1'610'612'736}, kClip8k, 1,
         "the shot needs about 4.8 GB of memory, and the memory cgroup /slurm/uid_0/job_7 (its limit 1.6 GB) has "
         "1.5 GB free; render it smaller (--downsample, or a smaller composition and footage)"},
        {{24'000'000'000, "this machine", 0, 500'000'000}, kDolly, 4,
         "each process rendering the shot needs about 647 MB of memory (a worker of --jobs 4 at its peak), and the "
         "address-space limit (ulimit -v) leaves it 500 MB; use --jobs 1, or raise the limit"},
        {{24'000'000'000, "this machine", 0, 4'000'000'000}, kClip8k, 1,
         "each process rendering the shot needs about 4.8 GB of memory, and the address-space limit (ulimit -v) "
         "leaves it 4.0 GB; raise the limit, or render it smaller (--downsample, or a smaller composition and footage)"},
        {{24'000'000'000, "this machine", 0, 6'000'000'000}, kClip8k, 1, ""},
    };
    for (const auto& c : limits) EXPECT_EQ(vshot::memoryRefusal(c.sizes, c.jobs, c.room), c.said);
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
    // The match stops before the free memory, which differs from machine to machine.
    EXPECT_NE(r.err.find(" GB of memory (--jobs 64: 64 workers of 15.6 GB at their peak and their parent of 4.5 GB), "
                         "and this machine has "),
              std::string::npos)
        << r.err;
    // Which advice appears also depends on the machine: a job count if some count fits, otherwise
    // a smaller render.
    EXPECT_TRUE(r.err.find("or fewer") != std::string::npos || r.err.find("render it smaller") != std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
}

// A memory cgroup below the one this test runs in (v1, else v2), removed again.
class MemoryCgroup {
public:
    // Failure is reported through `skipped`, not thrown, so a caller must find it empty before
    // using enter().
    explicit MemoryCgroup(uint64_t limit) {
        if (::geteuid() != 0) {
            skipped = "making a memory cgroup needs root";
            return;
        }
        std::ifstream groups("/proc/self/cgroup");
        std::string v1, v2;
        for (std::string line; std::getline(groups, line);) {
            // A v1 line such as "9:memory:/a/b" gives "/a/b", as ":memory:" is eight characters
            // long. The v2 line "0::/a/b" gives the same after its first three.
            if (line.find(":memory:") != std::string::npos) v1 = line.substr(line.find(":memory:") + 8);
            if (line.compare(0, 3, "0::") == 0) v2 = line.substr(3);
        }
        // The process id keeps test processes running at the same time from choosing the same
        // folder.
        const std::string name = "/voxtera-test-" + std::to_string(::getpid());
        const bool isV1 = !v1.empty() && std::filesystem::exists("/sys/fs/cgroup/memory" + v1);
        dir = isV1 ? "/sys/fs/cgroup/memory" + v1 + name : "/sys/fs/cgroup" + v2 + name;
        // `dir` is cleared after a failed mkdir so that the destructor does not remove a folder
        // this object did not make.
        if ((!isV1 && v2.empty()) || ::mkdir(dir.c_str(), 0755) != 0) {
            skipped = "no memory cgroup can be made here (" + dir + ")";
            dir.clear();
            return;
        }
        procs = dir + "/cgroup.procs";
        // The temporary stream closes at the end of this statement, so the limit has reached the
        // kernel before it is read back below.
        std::ofstream(dir + (isV1 ? "/memory.limit_in_bytes" : "/memory.max")) << limit;
        if (std::filesystem::exists(dir + "/memory.limit_in_bytes")) {
            std::ifstream in(dir + "/memory.limit_in_bytes");
            uint64_t set = 0;
            // The kernel keeps the limit in whole pages: with 4096-byte pages, 800000000 reads
            // back as 799997952. Hence "at most" and not "equal"; a larger value means the limit
            // was not taken.
            if (in >> set && set <= limit) return;
        } else if (std::filesystem::exists(dir + "/memory.max")) {
            return;
        }
        skipped = "the memory cgroup " + dir + " takes no limit";
    }
    ~MemoryCgroup() {
        // A cgroup folder can be removed only once no process is left in it, so the child must be
        // finished before this object goes.
        if (!dir.empty()) ::rmdir(dir.c_str());
    }
    // Run in a forked child: nothing but system calls.
    void enter() const {
        const int fd = ::open(procs.c_str(), O_WRONLY);
        char pid[24];
        const int n = std::snprintf(pid, sizeof pid, "%d", int(::getpid()));
        // _exit leaves without running the exit handlers or flushing the stream buffers copied
        // from the parent. Status 126 cannot pass for the expected refusal, which is 2.
        if (fd < 0 || ::write(fd, pid, size_t(n)) != n) ::_exit(126);
        ::close(fd);
    }
    std::string dir, procs, skipped;
};

// A still of 4000 x 4000 pixels: about 1.3 GB to render.
const int kLargeSide = 4000;

// Takes a finished run, so a missing out.png means that none was written, not that it is still to
// come.
void expectRefusedBeforeRendering(const std::string& folder, const RunResult& r, const std::string& said) {
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("render it smaller"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(folder + "/out.png"));
}

// A Slurm task's --mem or a container: MemAvailable does not show the limit, and
// the kernel kills the shot halfway.
TEST(MemoryEstimate, AShotBeyondItsMemoryCgroupIsRefusedBeforeRendering) {
    MemoryCgroup cgroup(800'000'000);
    // GTEST_SKIP returns from the function it stands in, so it has to be in the test body and not
    // in the MemoryCgroup constructor.
    if (!cgroup.skipped.empty()) GTEST_SKIP() << cgroup.skipped;
    ScratchDir dir;
    writeTestPicture(dir / "large.png", kLargeSide, kLargeSide);
    Child child = startVoxtera({"render", dir / "large.png", "-o", dir / "out.png"}, {}, [&] { cgroup.enter(); });
    expectRefusedBeforeRendering(dir.path, finish(child), " (its limit 800 MB) has ");
}

// AddressSanitizer reserves terabytes of shadow address space at start, so a
// sanitized command cannot run under an address-space limit at all.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizedAddressSpace = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizedAddressSpace = true;
#else
// The __has_feature test is nested because a preprocessor without that operator could not parse it
// in the same condition as defined().
constexpr bool kSanitizedAddressSpace = false;
#endif
#else
constexpr bool kSanitizedAddressSpace = false;
#endif

TEST(MemoryEstimate, AShotBeyondTheAddressSpaceLimitIsRefusedBeforeRendering) {
    if (kSanitizedAddressSpace) GTEST_SKIP() << "a sanitized command cannot start under ulimit -v";
    ScratchDir dir;
    writeTestPicture(dir / "large.png", kLargeSide, kLargeSide);
    // prlimit sets the limit on itself and then executes the command after "--", which inherits
    // it. The test process keeps its own limit.
    Child child = startVoxtera({"render", dir / "large.png", "-o", dir / "out.png"}, {"prlimit", "--as=1000000000", "--"});
    expectRefusedBeforeRendering(dir.path, finish(child), "the address-space limit (ulimit -v) leaves it ");
}

}  // namespace
