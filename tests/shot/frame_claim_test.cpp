// Processes sharing one output folder with --skip-existing: each frame is claimed
// before it is rendered, so every frame is rendered once, and the frame of a
// process killed mid-frame is taken over by the others.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <regex>
#include <thread>

#include "test_support.h"

namespace {

constexpr int kFrames = 8;
constexpr int kProcesses = 4;

// Frame number -> how many times a process said it wrote it.
void countWrites(const std::string& out, std::map<int, int>& writes) {
    static const std::regex wrote(R"(wrote .*f_(\d+)\.png)");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), wrote); it != std::sregex_iterator(); ++it)
        ++writes[std::stoi((*it)[1])];
}

// The process holding the claim file's lock, or -1.
pid_t claimHolder(const std::string& claimFile) {
    const int fd = ::open(claimFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const int r = ::fcntl(fd, F_GETLK, &lock);
    ::close(fd);
    return r == 0 && lock.l_type != F_UNLCK ? lock.l_pid : -1;
}

class FrameClaimTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeTestPicture(dir / "photo.png", 96, 64);
        writeText(dir / "slow.json", slowSphereShot(kFrames));
    }
    Child start() { return startVoxtera({"render", dir / "slow.json", "-o", dir / "out/f_####.png", "--skip-existing"}); }
    void expectOnlyFrames() {
        std::vector<std::string> expected;
        for (int n = 0; n < kFrames; ++n) expected.push_back(frameName(n));
        EXPECT_EQ(listFolder(dir / "out"), expected) << "claim or temporary files left";
    }
    ScratchDir dir;
};

TEST_F(FrameClaimTest, FourProcessesRenderEachFrameOnce) {
    std::vector<Child> children;
    for (int i = 0; i < kProcesses; ++i) children.push_back(start());
    std::map<int, int> writes;
    for (Child& c : children) {
        const RunResult r = finish(c);
        EXPECT_EQ(r.status, 0) << r.err;
        countWrites(r.out, writes);
    }
    for (int n = 0; n < kFrames; ++n) EXPECT_EQ(writes[n], 1) << "frame " << n;
    expectOnlyFrames();

    // The same bytes as one process alone makes.
    const RunResult alone = runVoxtera({"render", dir / "slow.json", "-o", dir / "alone/f_####.png"});
    ASSERT_EQ(alone.status, 0) << alone.err;
    for (int n = 0; n < kFrames; ++n)
        EXPECT_EQ(readFile(dir / ("out/" + frameName(n))), readFile(dir / ("alone/" + frameName(n)))) << n;
}

TEST_F(FrameClaimTest, AProcessKilledMidFrameHasItsFrameTakenOver) {
    std::vector<Child> children;
    for (int i = 0; i < kProcesses; ++i) children.push_back(start());
    // Catch a process holding the claim of a frame not yet written.
    pid_t victim = -1;
    int victimFrame = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (victim < 0 && std::chrono::steady_clock::now() < deadline) {
        for (int n = 0; n < kFrames && victim < 0; ++n) {
            const pid_t holder = claimHolder(dir / ("out/." + frameName(n) + ".claim"));
            if (holder > 0 && access((dir / ("out/" + frameName(n))).c_str(), F_OK) != 0) {
                victim = holder;
                victimFrame = n;
            }
        }
    }
    ASSERT_GT(victim, 0) << "no process was seen rendering a frame";
    ASSERT_EQ(::kill(victim, SIGKILL), 0);

    std::map<int, int> writes;
    bool victimFound = false;
    for (Child& c : children) {
        const bool isVictim = c.pid == victim;
        const RunResult r = finish(c);
        if (isVictim) {
            victimFound = true;
            EXPECT_EQ(r.status, 128 + SIGKILL);
        } else {
            EXPECT_EQ(r.status, 0) << r.err;
        }
        countWrites(r.out, writes);
    }
    ASSERT_TRUE(victimFound);
    for (int n = 0; n < kFrames; ++n) EXPECT_EQ(writes[n], 1) << "frame " << n << " (killed on " << victimFrame << ")";
    expectOnlyFrames();
}

}  // namespace
