// The shot rendered from the page: `voxtera render` as a child, read through
// its typed events into the status the page shows.
#include "studio/shot_job.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "tests/shot/test_support.h"

namespace {

using nlohmann::json;

// Six frames over an image sequence whose third picture does not decode.
const char* const kShot = R"({
  "composition": {"width": 48, "height": 32, "frameRate": 24, "duration": 6},
  "layers": [
    {"name": "Plate", "type": "footage", "source": "seq_%04d.png", "firstFrame": 1, "visible": false},
    {"name": "Photo", "type": "footage", "source": "photo.png",
     "effect": {"objectType": "Surface", "layerToUse": "Plate", "anchorX": 24, "anchorY": 16}}
  ]
})";

// Every status the job publishes, and a wait for the one that ends the shot.
struct Published {
    // Guards `statuses`, since the job may publish from another thread than the one waiting in
    // ended().
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<json> statuses;
    void operator()(const json& status) {
        std::lock_guard<std::mutex> lock(mutex);
        statuses.push_back(status);
        changed.notify_all();
    }
    json ended() {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition is checked before the first wait, so a shot that ended before this call
        // returns at once.
        const bool done = changed.wait_for(lock, std::chrono::seconds(120), [&] {
            return !statuses.empty() && statuses.back()["state"] != "running";
        });
        // A null value stands for a shot still running after 120 seconds; callers check for it
        // before reading fields.
        return done ? statuses.back() : json();
    }
};

// Matches a whole message, not a part of one.
bool hasLine(const json& messages, const std::string& line) {
    for (const json& m : messages)
        if (m.get<std::string>() == line) return true;
    return false;
}

TEST(ShotJob, WrittenFailedAndTheSummaryComeBackAsRecords) {
    ScratchDir dir;
    writeTestPicture(dir / "photo.png", 48, 32);
    for (int n = 1; n <= 6; ++n) writeTestPicture(dir / ("seq_000" + std::to_string(n) + ".png"), 48, 32, n);
    // Picture 3 serves frame 2: the sequence starts at 1 and the shot's frames at 0. That is why
    // the expectations below name frame 2 and miss f_0002.png.
    writeText(dir / "seq_0003.png", readFile(dir / "seq_0003.png").substr(0, 60));  // a header over no pixels
    Published published;
    // Published holds a mutex and cannot be copied, so the callback refers to it. It is declared
    // before the job and so outlives it.
    studio::ShotJob job(VOXTERA_CLI_FILE, VOXTERA_PLUGIN_FILE, [&](const json& s) { published(s); });
    job.start(dir.path, "shot.json", kShot, 6, {"", "out/f_####.png", 2, {}, {}, ""});

    const json end = published.ended();
    ASSERT_FALSE(end.is_null()) << "the shot did not end";
    EXPECT_EQ(end["state"], "failed") << end.dump(2);
    EXPECT_EQ(end["exitStatus"], 1);
    std::vector<std::string> written = end["written"];
    // Two workers may finish frames in either order, so the list is sorted before it is compared.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"out/f_0000.png", "out/f_0001.png", "out/f_0003.png",
                                                 "out/f_0004.png", "out/f_0005.png"}));
    EXPECT_EQ(listFolder(dir / "out"), (std::vector<std::string>{"f_0000.png", "f_0001.png", "f_0003.png",
                                                                 "f_0004.png", "f_0005.png"}));
    // ASSERT, because the lines below index the first entry.
    ASSERT_EQ(end["failed"].size(), 1u) << end.dump(2);
    EXPECT_EQ(end["failed"][0]["frame"], 2);
    const std::string why = end["failed"][0]["message"];
    EXPECT_NE(why.find("cannot decode image"), std::string::npos) << why;
    const json& summary = end["summary"];
    EXPECT_EQ(summary["total"], 6);
    EXPECT_EQ(summary["written"], 5);
    EXPECT_EQ(summary["interrupted"], false);
    ASSERT_EQ(summary["failures"].size(), 1u);
    EXPECT_EQ(summary["failures"][0]["frame"], 2);
    // The messages in the command line's words, as the page showed them.
    EXPECT_TRUE(hasLine(end["messages"], "voxtera: frame 2 failed: " + why)) << end["messages"].dump(2);
    EXPECT_TRUE(hasLine(end["messages"], "voxtera: 1 of 6 frames failed: 2")) << end["messages"].dump(2);
    // After half a second the line adds the rate, as on a terminal.
    EXPECT_EQ(end["progress"].get<std::string>().rfind("6 of 6 frames", 0), 0u) << end["progress"];
    // The written list grew frame by frame while the shot ran.
    size_t most = 0;
    // Only statuses from while the shot ran count. The last one lists five files and would satisfy
    // the check by itself.
    for (const json& s : published.statuses)
        if (s["state"] == "running") most = std::max(most, s["written"].size());
    EXPECT_GE(most, 1u);
    EXPECT_EQ(listFolder(dir.path), (std::vector<std::string>{"out", "photo.png", "seq_0001.png", "seq_0002.png",
                                                              "seq_0003.png", "seq_0004.png", "seq_0005.png",
                                                              "seq_0006.png"}))
        << "the composition's copy is gone";
}

TEST(ShotJob, AProgramThatCannotStartIsAFailedShotWithStatus127) {
    ScratchDir dir;
    Published published;
    studio::ShotJob job(dir / "no-such-voxtera", VOXTERA_PLUGIN_FILE, [&](const json& s) { published(s); });
    job.start(dir.path, "shot.json", kShot, 6, {"", "out/f_####.png", 1, {}, {}, ""});
    // Read straight after start(), without waiting: a program that cannot be started must already
    // show as failed when start() returns.
    const json status = job.status();
    EXPECT_EQ(status["state"], "failed");
    // The status a shell gives for a command it cannot find.
    EXPECT_EQ(status["exitStatus"], 127);
    ASSERT_EQ(status["messages"].size(), 1u);
    EXPECT_EQ(status["messages"][0], "voxtera: cannot start " + dir / "no-such-voxtera" + ": No such file or directory");
    EXPECT_EQ(published.ended(), status) << "the page hears of it";
    EXPECT_TRUE(listFolder(dir.path).empty()) << "no copy of the composition left";
}

// The processes below `pid`, read from /proc.
std::vector<pid_t> descendants(pid_t pid) {
    std::vector<pid_t> found;
    // The kernel lists children by the thread that forked them, and this reads the main thread's
    // list only. For a process that is gone the file does not open and the result is empty.
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    for (pid_t child; children >> child;) {
        found.push_back(child);
        for (pid_t below : descendants(child)) found.push_back(below);
    }
    return found;
}

bool alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The line reads like "41 (name) S 1 ...", and the name may itself hold spaces or brackets.
    // The last closing bracket is therefore the one to look for, and the state letter stands two
    // characters after it. A zombie (Z) counts as dead, since it only waits to be reaped; a
    // process with no entry gives an empty text and counts as dead too.
    const size_t paren = text.rfind(')');
    return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] != 'Z';
}

// A studio killed outright (no chance to cancel) takes its shot and the
// shot's workers with it.
TEST(ShotJob, TheShotDiesWithAStudioKilledOutright) {
    ScratchDir dir;
    writeTestPicture(dir / "photo.png", 96, 64);
    const std::string shot = slowSphereShot(480);  // minutes of frames: it would outlive the wait below
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The studio is a process of its own so that SIGKILL can end it without ending the test.
    const pid_t studio = ::fork();
    if (studio == 0) {
        // No callback is given; the child polls status() instead.
        studio::ShotJob job(VOXTERA_CLI_FILE, VOXTERA_PLUGIN_FILE, nullptr);
        job.start(dir.path, "shot.json", shot, 480, {"", "out/f_####.png", 2, {}, {}, ""});
        // Started once a frame is under way: the workers are running by then.
        while (job.status()["progress"] == "") std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const char started = 's';
        // The child leaves through _exit, which runs no destructors or exit handlers, so it never
        // goes on into the test program's own ending.
        if (::write(ready[1], &started, 1) != 1) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char started = 0;
    // The parent's write end is closed first, so that read can return 0 when the child is gone
    // instead of waiting on a pipe the parent itself holds open.
    ASSERT_EQ(::read(ready[0], &started, 1), 1) << "the shot did not start";
    ::close(ready[0]);
    // Taken before the kill: once the studio is dead its children get another parent and can no
    // longer be found from its pid.
    const std::vector<pid_t> shotProcesses = descendants(studio);
    EXPECT_GE(shotProcesses.size(), 3u) << "the shot and its two workers";
    ::kill(studio, SIGKILL);
    ::waitpid(studio, nullptr, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto running = [&] {
        return std::count_if(shotProcesses.begin(), shotProcesses.end(), alive);
    };
    // Ends as soon as no process is left, or after ten seconds; the count is then taken once more
    // for the verdict.
    while (running() > 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(running(), 0) << "processes of the shot still run";
    std::vector<std::string> left;
    // A name with a leading dot is taken for a frame still being written.
    for (const std::string& name : listFolder(dir / "out"))
        if (name[0] == '.') left.push_back(name);
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(left.empty()) << "no frame half written: " << left.front();
}

}  // namespace
