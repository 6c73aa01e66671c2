// Processes sharing one output folder with --skip-existing: each frame is claimed
// before it is rendered, so every frame is rendered once, and the frame of a
// process killed mid-frame is taken over by the others.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <thread>

#include "media/atomic_file.h"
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

// A claim as another process holds it: the lock, and the holder it names.
struct HeldClaim {
    HeldClaim(const std::string& path, const std::string& holder, int ageMinutes) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        locked = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 &&
                 ::write(fd, holder.data(), holder.size()) == ssize_t(holder.size());
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() -
                                                   std::chrono::minutes(ageMinutes));
    }
    ~HeldClaim() { let(); }
    void let() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    int fd = -1;
    bool locked = false;
};

bool appearsWithin(const std::string& path, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (::access(path.c_str(), F_OK) != 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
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
    void expectOnlyFrame(const std::string& frame) {
        EXPECT_EQ(listFolder(dir / "out"), std::vector<std::string>{std::filesystem::path(frame).filename().string()});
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

// A holder killed between writing its frame and removing the claim left the
// claim behind: the next run that finds the frame written removes it, unless
// someone holds it.
TEST_F(FrameClaimTest, AClaimLeftBesideAWrittenFrameIsRemoved) {
    ASSERT_EQ(runVoxtera({"render", dir / "slow.json", "-o", dir / "out/f_####.png", "--frames", "0-1"}).status, 0);
    const std::string left = dir / ("out/." + frameName(0) + ".claim");
    const std::string held = dir / ("out/." + frameName(1) + ".claim");
    writeText(left, "node7 4242\n");
    HeldClaim holder(held, "node7 4243\n", 0);
    ASSERT_TRUE(holder.locked);
    const RunResult r = runVoxtera({"render", dir / "slow.json", "-o", dir / "out/f_####.png", "--frames", "0-1",
                                    "--skip-existing"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(held));
}

// Another machine's lock is waited for while its claim is fresh, and taken over
// once the claim is older than a frame ever takes (its machine died and the file
// server never freed the lock).
TEST_F(FrameClaimTest, AnotherMachinesClaimIsWaitedForUntilItIsAbandoned) {
    std::filesystem::create_directories(dir / "out");
    const std::string frame = dir / ("out/" + frameName(2));
    const std::string claimFile = dir / ("out/." + frameName(2) + ".claim");
    const std::vector<std::string> args{"render", dir / "slow.json", "-o", dir / "out/f_####.png", "--frames", "2",
                                        "--skip-existing"};
    {
        HeldClaim fresh(claimFile, "node7 4242\n", 5);
        ASSERT_TRUE(fresh.locked);
        Child waiting = startVoxtera(args);
        EXPECT_FALSE(appearsWithin(frame, std::chrono::seconds(2))) << "rendered while another machine held it";
        fresh.let();
        if (!appearsWithin(frame, std::chrono::seconds(60))) ::kill(waiting.pid, SIGKILL);
        const RunResult r = finish(waiting);
        EXPECT_EQ(r.status, 0) << r.err;
    }
    std::filesystem::remove(frame);
    HeldClaim abandoned(claimFile, "node7 4242\n", 61);
    ASSERT_TRUE(abandoned.locked);
    Child takingOver = startVoxtera(args);
    if (!appearsWithin(frame, std::chrono::seconds(60))) ::kill(takingOver.pid, SIGKILL);
    const RunResult r = finish(takingOver);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("wrote " + frame), std::string::npos) << r.out;
    expectOnlyFrame(frame);
}

// While a frame renders, its claim names the machine and the process holding it.
TEST_F(FrameClaimTest, AClaimNamesItsHolder) {
    Child c = start();
    const std::string claimFile = dir / ("out/." + frameName(0) + ".claim");
    std::string text;
    pid_t holder = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        holder = claimHolder(claimFile);
        text = readFile(claimFile);
        if (holder > 0 && !text.empty() && claimHolder(claimFile) == holder) break;
    }
    const RunResult r = finish(c);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_GT(holder, 0) << "frame 0 was never seen claimed";
    EXPECT_EQ(text, vmedia::thisHostTag() + " " + std::to_string(holder) + "\n");
}

// A claim's name taken by something else, put there by mistake or by another
// user of a shared folder: that frame fails naming it, the others are rendered,
// and nothing is written through it or waited on.
struct OddClaim {
    const char* name;
    const char* kind;  // as the message names it
    // Whatever a FIFO's reader would wait on is let go after ten seconds.
    std::function<std::unique_ptr<FifoWithWatchdog>(const std::string& claim, const std::string& dir)> make;
};

const OddClaim kOddClaims[] = {
    {"LinkToAnotherFile", "a symbolic link",
     [](const std::string& claim, const std::string& dir) {
         writeText(dir + "/victim.txt", "keep me\n");
         std::filesystem::create_symlink(dir + "/victim.txt", claim);
         return nullptr;
     }},
    {"LinkToNothing", "a symbolic link",
     [](const std::string& claim, const std::string& dir) {
         std::filesystem::create_symlink(dir + "/nothing.txt", claim);
         return nullptr;
     }},
    {"Fifo", "a FIFO",
     [](const std::string& claim, const std::string&) { return std::make_unique<FifoWithWatchdog>(claim); }},
    {"Folder", "a folder",
     [](const std::string& claim, const std::string&) {
         std::filesystem::create_directory(claim);
         return nullptr;
     }},
};

void PrintTo(const OddClaim& c, std::ostream* os) { *os << c.name; }

class OddClaimFile : public ::testing::TestWithParam<OddClaim> {};

TEST_P(OddClaimFile, FailsItsFrameAloneAndIsNeitherFollowedNorWaitedOn) {
    ScratchDir dir;
    writeTestPicture(dir / "photo.png", 32, 24);
    writeText(dir / "shot.json", R"({"composition": {"width": 32, "height": 24, "frameRate": 24, "duration": 3},
  "layers": [{"name": "Photo", "type": "footage", "source": "photo.png", "effect": {"objectType": "Point"}}]})");
    std::filesystem::create_directories(dir / "out");
    const std::string claim = dir / ("out/." + frameName(1) + ".claim");
    const std::unique_ptr<FifoWithWatchdog> fifo = GetParam().make(claim, dir.path);

    const auto start = std::chrono::steady_clock::now();
    const RunResult r = runVoxtera({"render", dir / "shot.json", "-o", dir / "out/f_####.png", "--skip-existing"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8)) << "waited on the claim";
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("frame 1 failed: cannot claim the frame " + dir / ("out/" + frameName(1)) +
                         ": its claim file " + claim + " is " + GetParam().kind),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir / ("out/" + frameName(0))));
    EXPECT_FALSE(std::filesystem::exists(dir / ("out/" + frameName(1))));
    EXPECT_TRUE(std::filesystem::exists(dir / ("out/" + frameName(2))));
    EXPECT_TRUE(std::filesystem::symlink_status(claim).type() != std::filesystem::file_type::not_found)
        << "the claim's name is left to its owner";
    EXPECT_FALSE(std::filesystem::exists(dir / "nothing.txt"));
    if (std::filesystem::exists(dir / "victim.txt")) {
        EXPECT_EQ(readFile(dir / "victim.txt"), "keep me\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Claims, OddClaimFile, ::testing::ValuesIn(kOddClaims),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
