// `voxtera farm` on a Slurm cluster of four nodes on this machine
// (tests/farm/with_nodes.sh: three started, the fourth joins late; each in
// namespaces of its own, sharing the file system): chunks spread over the
// nodes, a node dying mid-shot (requeued, or found and resumed), a drained
// node left alone, the finishing job encoding wherever it runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "farm/command_run.h"
#include "media/image_io.h"
#include "test_support.h"

namespace {

using nlohmann::json;
using vfarm::runCommand;
using Clock = std::chrono::steady_clock;

constexpr int kFrames = 12;

std::string squeue(const std::string& jobs) { return runCommand({"squeue", "-h", "-j", jobs, "-o", "%i"}).out; }

void waitForJobs(const std::string& jobs, int seconds = 180) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (!squeue(jobs).empty()) {
        ASSERT_LT(Clock::now(), deadline) << "jobs " << jobs << " still queued:\n"
                                          << runCommand({"squeue", "-j", jobs}).out;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

// The nodes script's commands: kill-node K, start-node K.
void nodes(const std::string& command, int k) {
    const vfarm::CommandResult r = runCommand({"bash", std::getenv("VOXTERA_NODES_SCRIPT"), command,
                                               std::getenv("VOXTERA_NODES_DIR"), std::to_string(k)});
    ASSERT_EQ(r.status, 0) << command << " " << k << ": " << r.err;
}

void scontrolUpdate(const std::string& node, const std::string& state) {
    const vfarm::CommandResult r =
        runCommand({"scontrol", "update", "nodename=" + node, "state=" + state, "reason=voxtera test"});
    ASSERT_EQ(r.status, 0) << r.err;
}

std::string nodeState(const std::string& node) {
    std::string s = runCommand({"sinfo", "-h", "-n", node, "-o", "%T"}).out;
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

void waitForNodeState(const std::string& node, const std::string& state) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (nodeState(node) != state) {
        ASSERT_LT(Clock::now(), deadline) << node << " is " << nodeState(node) << ", not " << state;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

// Where the scheduler ran (or runs) the batch script of a job or array task.
std::string batchHost(const std::string& job) {
    const std::string line = runCommand({"scontrol", "show", "job", "-o", job}).out;
    std::smatch m;
    return std::regex_search(line, m, std::regex(R"( BatchHost=(\S+))")) ? m[1].str() : "";
}

bool isWholePng(const std::string& path, int width, int height) {
    try {
        const vmedia::RgbaImage image = vmedia::loadImage(path);
        return image.width == width && image.height == height;
    } catch (const std::exception&) {
        return false;
    }
}

struct Submitted {
    std::string job, finisher, folder;
};

class FarmNodesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("VOXTERA_NODES_DIR")) GTEST_SKIP() << "no test cluster (run through tests/farm/with_nodes.sh)";
        writeTestPicture(dir / "photo.png", 96, 64);
        writeText(dir / "slow.json", slowSphereShot(kFrames));
    }

    Submitted submit(const std::string& output, std::vector<std::string> extra) {
        std::vector<std::string> args{"farm", "submit", dir / "slow.json", "-o", output, "--cpus-per-task", "2"};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult r = runVoxtera(args);
        EXPECT_EQ(r.status, 0) << r.err;
        std::smatch m;
        static const std::regex line(R"(submitted job (\d+): .* the finishing job (\d+)\njob folder: ([^\n]+))");
        if (!std::regex_search(r.out, m, line)) {
            ADD_FAILURE() << "no job id in: " << r.out;
            return {};
        }
        return {m[1], m[2], m[3]};
    }

    json status(const std::string& job) {
        const RunResult r = runVoxtera({"farm", "status", job, "--json"});
        EXPECT_EQ(r.status, 0) << r.err;
        return json::parse(r.out);
    }

    std::set<std::string> chunkNodes(const Submitted& s, int chunks) {
        std::set<std::string> out;
        for (int k = 0; k < chunks; ++k) out.insert(batchHost(s.job + "_" + std::to_string(k)));
        return out;
    }

    // Until a task of the job runs on `node` and has written a frame of its chunk.
    void waitForAFrameOn(const Submitted& s, const std::string& node) {
        const auto deadline = Clock::now() + std::chrono::seconds(90);
        for (;;) {
            ASSERT_LT(Clock::now(), deadline) << "no task of " << s.job << " wrote a frame on " << node;
            const json st = status(s.job);
            for (const json& c : st["chunkList"])
                if (c["state"] == "running" && c["node"] == node) {
                    const std::string log = readFile(c["log"].get<std::string>());
                    if (log.find("wrote ") != std::string::npos) return;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    void expectFramesAsLocal(const std::string& out) {
        if (!std::filesystem::exists(dir / "local")) {
            const RunResult r = runVoxtera({"render", dir / "slow.json", "-o", dir / "local/f_####.png"});
            ASSERT_EQ(r.status, 0) << r.err;
        }
        for (int n = 0; n < kFrames; ++n)
            EXPECT_EQ(readFile(out + "/" + frameName(n)), readFile(dir / ("local/" + frameName(n)))) << "frame " << n;
    }

    // Every frame said written once over all the tasks' logs (a requeued task's
    // log keeps its first run's lines). A node killed between a frame's rename
    // and its line leaves that frame unsaid: the run on another node finds it
    // on disk and says how many it skipped, so those may be missing, no more.
    void expectEachFrameWrittenOnce(const Submitted& s) {
        std::map<int, int> writes;
        int skipped = 0;
        static const std::regex wrote(R"(wrote .*f_(\d+)\.png)");
        static const std::regex skips(R"((\d+) frames exist already and are skipped)");
        for (const auto& e : std::filesystem::directory_iterator(s.folder + "/logs")) {
            const std::string log = readFile(e.path());
            for (auto it = std::sregex_iterator(log.begin(), log.end(), wrote); it != std::sregex_iterator(); ++it)
                ++writes[std::stoi((*it)[1])];
            for (auto it = std::sregex_iterator(log.begin(), log.end(), skips); it != std::sregex_iterator(); ++it)
                skipped += std::stoi((*it)[1]);
        }
        int unsaid = 0;
        for (int n = 0; n < kFrames; ++n) {
            EXPECT_LE(writes[n], 1) << "frame " << n;
            if (writes[n] == 0) ++unsaid;
        }
        EXPECT_LE(unsaid, skipped) << "frames never said written beyond those a resumed run found on disk";
    }

    // Only whole frames and the job folder: no claim, no temporary, nothing half-written.
    void expectOnlyFrames(const std::string& out) {
        std::vector<std::string> expected{".voxtera-farm"};
        for (int n = 0; n < kFrames; ++n) expected.push_back(frameName(n));
        EXPECT_EQ(listFolder(out), expected);
        for (int n = 0; n < kFrames; ++n) EXPECT_TRUE(isWholePng(out + "/" + frameName(n), 96, 64)) << n;
    }

    ScratchDir dir;
    const std::string out = dir / "out";
};

TEST_F(FarmNodesTest, ChunksSpreadOverTheNodes) {
    // Two CPUs a node, two a task: one chunk a node at a time.
    const Submitted s = submit(out + "/f_####.png", {"--chunk", "2"});
    ASSERT_FALSE(s.job.empty());
    waitForJobs(s.job + "," + s.finisher);
    EXPECT_EQ(chunkNodes(s, kFrames / 2), (std::set<std::string>{"node1", "node2", "node3"}));
    const json st = status(s.job);
    EXPECT_EQ(st["chunks"]["done"], kFrames / 2);
    EXPECT_EQ(st["report"]["complete"], true);
    expectFramesAsLocal(out);
    expectEachFrameWrittenOnce(s);
    expectOnlyFrames(out);
}

// Without --requeue the dead node's chunk is failed: status names the node and
// the frames, resume renders them on the nodes left, and nothing the dead node
// left (its claim, its half-written temporary) is in the way or left over.
TEST_F(FarmNodesTest, ANodeDyingMidShotIsNamedAndResumed) {
    const Submitted s = submit(out + "/f_####.png", {"--chunk", "4", "--no-requeue"});
    ASSERT_FALSE(s.job.empty());
    waitForAFrameOn(s, "node2");
    nodes("kill-node", 2);
    waitForJobs(s.job + "," + s.finisher);

    json st = status(s.job);
    json dead;
    for (const json& c : st["chunkList"])
        if (c["node"] == "node2") dead = c;
    ASSERT_TRUE(dead.is_object()) << st.dump(2);
    EXPECT_EQ(dead["state"], "failed");
    EXPECT_EQ(dead["schedulerState"], "NODE_FAIL");
    ASSERT_FALSE(dead["missing"].empty());
    EXPECT_LT(dead["missing"].size(), 4u) << "the frames it wrote before it died stay";
    EXPECT_EQ(st["chunks"]["failed"], 1);
    const RunResult text = runVoxtera({"farm", "status", s.job});
    EXPECT_NE(text.out.find("failed (NODE_FAIL) on node2: frames "), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("the node node2 stopped answering the scheduler"), std::string::npos) << text.out;
    const std::string report = readFile(s.folder + "/report.txt");
    EXPECT_NE(report.find(": its node node2 stopped answering the scheduler (NODE_FAIL); frames "), std::string::npos)
        << report;
    for (int n = 0; n < kFrames; ++n) {
        if (!std::filesystem::exists(out + "/" + frameName(n))) continue;
        EXPECT_TRUE(isWholePng(out + "/" + frameName(n), 96, 64)) << "frame " << n << " is half-written";
    }

    const RunResult resumed = runVoxtera({"farm", "resume", s.job});
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(resumed.out, m, std::regex(R"(as job (\d+), then the finishing job (\d+))")))
        << resumed.out;
    waitForJobs(m[1].str() + "," + m[2].str());
    st = status(s.job);
    EXPECT_EQ(st["report"]["complete"], true) << st.dump(2);
    EXPECT_NE(batchHost(m[1].str() + "_" + dead["index"].dump()), "node2");
    expectFramesAsLocal(out);
    expectEachFrameWrittenOnce(s);
    expectOnlyFrames(out);

    nodes("start-node", 2);
}

// With --requeue (the default) the dead node's task runs again on another node,
// which renders only the frames still missing.
TEST_F(FarmNodesTest, ANodeDyingMidShotHasItsTaskRunElsewhere) {
    const Submitted s = submit(out + "/f_####.png", {"--chunk", "4"});
    ASSERT_FALSE(s.job.empty());
    waitForAFrameOn(s, "node3");
    nodes("kill-node", 3);
    // Once Slurm finds the node dead it requeues the task with a begin time some
    // two minutes on (its own delay); the test starts it now.
    std::string task;
    const auto deadline = Clock::now() + std::chrono::seconds(90);
    while (task.empty()) {
        ASSERT_LT(Clock::now(), deadline) << "no task was requeued:\n" << runCommand({"squeue", "-j", s.job}).out;
        const std::string held = runCommand({"squeue", "-h", "-r", "-j", s.job, "-t", "PENDING", "-o", "%i %r"}).out;
        std::smatch m;
        if (std::regex_search(held, m, std::regex(R"((\d+_\d+) BeginTime)"))) task = m[1];
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    const vfarm::CommandResult now = runCommand({"scontrol", "update", "jobid=" + task, "StartTime=now"});
    ASSERT_EQ(now.status, 0) << now.err;
    waitForJobs(s.job + "," + s.finisher);

    const json st = status(s.job);
    EXPECT_EQ(st["chunks"]["done"], 3) << st.dump(2);
    EXPECT_EQ(st["report"]["complete"], true) << st.dump(2);
    EXPECT_EQ(chunkNodes(s, 3).count("node3"), 0u) << "the requeued task ran elsewhere";
    const std::string report = readFile(s.folder + "/report.txt");
    EXPECT_NE(report.find(" started 2 times (requeued after its node died or it was taken off): on node3, then node"),
              std::string::npos)
        << report;
    expectFramesAsLocal(out);
    expectEachFrameWrittenOnce(s);
    expectOnlyFrames(out);

    nodes("start-node", 3);
}

// A drained node gets no task; the finishing job encodes the video on whichever node it runs.
TEST_F(FarmNodesTest, ADrainedNodeGetsNoTaskAndTheFinisherEncodesAnywhere) {
    const bool canEncode = runVoxtera({"--help"}).out.find("\n  encode ") != std::string::npos;
    if (!canEncode) GTEST_SKIP() << "this voxtera has no encode";
    scontrolUpdate("node1", "drain");
    waitForNodeState("node1", "drained");
    const Submitted s = submit(out + "/shot.mp4", {"--chunk", "2"});
    ASSERT_FALSE(s.job.empty());
    waitForJobs(s.job + "," + s.finisher);
    scontrolUpdate("node1", "resume");

    const std::set<std::string> used = chunkNodes(s, kFrames / 2);
    EXPECT_EQ(used.count("node1"), 0u);
    EXPECT_EQ(used.size(), 2u);
    EXPECT_NE(batchHost(s.finisher), "node1");
    const json st = status(s.job);
    EXPECT_EQ(st["report"]["video"]["written"], true) << st["report"].dump();
    const vfarm::CommandResult probe =
        runCommand({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                    "stream=nb_read_frames", "-of", "csv=p=0", out + "/shot.mp4"});
    if (probe.status == 0) {
        EXPECT_EQ(probe.out, std::to_string(kFrames) + "\n");
    }
}

// A node that joins while the shot runs takes chunks.
TEST_F(FarmNodesTest, ANodeJoiningLateTakesChunks) {
    const Submitted s = submit(out + "/f_####.png", {"--chunk", "1"});
    ASSERT_FALSE(s.job.empty());
    const auto deadline = Clock::now() + std::chrono::seconds(90);
    while (listFolder(out).size() < 2) {  // the job folder and a frame
        ASSERT_LT(Clock::now(), deadline) << "no frame written";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The chunks still pending wait while the node joins, so that the three
    // running nodes cannot take them all meanwhile.
    // (Both fail, after acting on the pending tasks, for the tasks already running.)
    runCommand({"scontrol", "hold", s.job});
    nodes("start-node", 4);
    const std::string held = runCommand({"scontrol", "release", s.job}).err;
    waitForJobs(s.job + "," + s.finisher);
    EXPECT_EQ(chunkNodes(s, kFrames).count("node4"), 1u) << held;
    EXPECT_EQ(status(s.job)["report"]["complete"], true);
    expectFramesAsLocal(out);
    expectOnlyFrames(out);
}

}  // namespace
