// `voxtera farm` against a real one-node Slurm cluster (tests/farm/with_cluster.sh
// starts it and sets SLURM_CONF): frames as a local render makes them, a cancelled
// task's frames found missing and resumed, a failing frame reported with its
// message, a plug-in of another version refused by the task.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "farm/command_run.h"
#include "test_support.h"

namespace {

using nlohmann::json;
using vfarm::runCommand;

// Must agree with the shot's duration below and with the number of pictures SetUp writes. The
// chunk counts expected by the tests follow from it: 8 frames in chunks of 3 give 0-2, 3-5 and
// 6-7.
constexpr int kFrames = 8;

// An image sequence made into points, turning: every frame differs.
const char* const kShot = R"({
  "composition": {"width": 48, "height": 32, "frameRate": 24, "duration": 8},
  "layers": [
    {"name": "Plate", "type": "footage", "source": "seq_%04d.png", "firstFrame": 1,
     "effect": {"objectType": "Point", "pointSize": 2, "anchorX": 24, "anchorY": 16,
                "rotationY": {"keys": [[0, 0], [7, 70]]}}}
  ]
})";

// Matches the `f_####.png` pattern given to submit and render. Numbers are composition frames,
// counted from 0, so the last one is f_0007.png.
std::string frameName(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "f_%04d.png", n);
    return name;
}

// `-h` drops the header line, so empty output means that none of the jobs is listed. `jobs` may be
// a comma-separated list and may name one array task, as in "12_0".
std::string squeue(const std::string& jobs) { return runCommand({"squeue", "-h", "-j", jobs, "-o", "%i"}).out; }

// Until squeue no longer lists the jobs (all their tasks ended).
void waitForJobs(const std::string& jobs) {
    // A steady clock keeps the limit of two minutes unaffected by changes to the system time. The
    // ASSERT in the loop returns from this helper, not from the test that called it; the test is
    // marked failed but carries on.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!squeue(jobs).empty()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "jobs " << jobs << " still queued:\n" << squeue(jobs);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

// Lets jobs submitted with `--hold` start. Takes whole job ids as well as single array tasks
// ("12_1"), which is how the tests decide which chunks run and when.
void release(const std::vector<std::string>& tasks) {
    std::vector<std::string> argv{"scontrol", "release"};
    argv.insert(argv.end(), tasks.begin(), tasks.end());
    const vfarm::CommandResult r = runCommand(argv);
    ASSERT_EQ(r.status, 0) << r.err;
}

// What submit printed: the id of the array job, the id of the finishing job and the job folder. An
// empty `job` means the submission failed, so tests assert on it before they use the ids.
struct Submitted {
    std::string job, finisher, folder;
};

// Gives each test its own scratch folder with a picture sequence and a shot using it, plus helpers
// that run the built command and read back its answers. The tests look at results from outside:
// printed text, JSON status, files on disk and the scheduler's own queue.
class FarmClusterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so an ordinary test run without a
        // cluster passes over these tests.
        if (!std::getenv("SLURM_CONF")) GTEST_SKIP() << "no test cluster (run through tests/farm/with_cluster.sh)";
        // The sequence counts from 1 while the composition counts from 0. With `firstFrame` 1,
        // composition frame 0 shows seq_0001.png and frame 7 shows seq_0008.png.
        for (int n = 1; n <= kFrames; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "seq_%04d.png", n);
            writeTestPicture(dir / name, 48, 32, n);
        }
        writeText(dir / "shot.json", kShot);
    }

    // Submits the common shot with `extra` appended to the command line. It returns a value, so it
    // can't use ASSERT macros; failures are recorded with EXPECT and an empty result tells the
    // caller to stop.
    Submitted submit(std::vector<std::string> extra) {
        std::vector<std::string> args{"farm", "submit", dir / "shot.json", "-o", out + "/f_####.png"};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult r = runVoxtera(args);
        EXPECT_EQ(r.status, 0) << r.err;
        std::smatch m;
        // In this regex `.` does not match a newline, so both ids must be on one line, with the
        // folder on the line right after it. The folder is taken up to the line's end because its
        // name has spaces and quotes.
        static const std::regex line(R"(submitted job (\d+): .* the finishing job (\d+)\njob folder: ([^\n]+))");
        if (!std::regex_search(r.out, m, line)) {
            ADD_FAILURE() << "no job id in: " << r.out;
            return {};
        }
        // The conversions to std::string copy the text. The matches themselves point into `r.out`,
        // which ends with this function.
        return {m[1], m[2], m[3]};
    }

    // Reads the job's state through the command itself. Output that is not JSON makes the parse
    // throw, which ends the test as a failure.
    json status(const std::string& job) {
        const RunResult r = runVoxtera({"farm", "status", job, "--json"});
        EXPECT_EQ(r.status, 0) << r.err;
        return json::parse(r.out);
    }

    // The shot rendered here, without the farm, for comparison.
    void renderLocally() {
        const RunResult r = runVoxtera({"render", dir / "shot.json", "-o", dir / "local/f_####.png"});
        ASSERT_EQ(r.status, 0) << r.err;
    }

    // Compares the files' contents, not decoded pixels, so a farm task has to encode a frame just
    // as a local render does. Call renderLocally() first, as it writes the other side of the
    // comparison.
    void expectFramesAsLocal() {
        for (int n = 0; n < kFrames; ++n)
            EXPECT_EQ(readFile(out + "/" + frameName(n)), readFile(dir / ("local/" + frameName(n))))
                << "frame " << n;
    }

    // Has to stay declared before `out`, whose initialiser uses it: members are initialised in the
    // order of their declaration.
    ScratchDir dir;
    // A folder name the job scripts and sbatch must take as it is.
    const std::string out = dir / "out 'q' $(touch made-by-shell) 50%";
};

TEST_F(FarmClusterTest, ChunksRenderTheFramesALocalRenderMakes) {
    const Submitted s = submit({"--chunk", "3"});
    ASSERT_FALSE(s.job.empty());
    // The finishing job is waited for as well, because the report checked below is its work.
    waitForJobs(s.job + "," + s.finisher);
    renderLocally();
    expectFramesAsLocal();

    const json st = status(s.job);
    EXPECT_EQ(st["chunks"]["total"], 3);
    EXPECT_EQ(st["chunks"]["done"], 3);
    EXPECT_EQ(st["chunks"]["failed"], 0);
    EXPECT_EQ(st["frames"]["written"], kFrames);
    // The last chunk is the short one: chunks 0 and 1 take three frames each, which leaves 6 and
    // 7.
    EXPECT_EQ(st["chunkList"][2]["frames"], "6-7");
    EXPECT_EQ(st["finisher"], "done");
    ASSERT_TRUE(st["report"].is_object());
    EXPECT_EQ(st["report"]["complete"], true);
    // The folder is found from the id and holds what submit promised.
    EXPECT_EQ(st["folder"], s.folder);
    for (const char* name : {"job.json", "chunk.sh", "finish.sh", "report.txt", "logs/chunk-0-", "logs/finish-"}) {
        bool found = false;
        // The names are matched as beginnings of paths, since the log names go on after the part
        // given here.
        for (const auto& e : std::filesystem::recursive_directory_iterator(s.folder))
            found = found || e.path().string().find(s.folder + "/" + name) == 0;
        EXPECT_TRUE(found) << name;
    }
    // Only the frames and the job folder beside them.
    std::vector<std::string> expected{".voxtera-farm"};
    for (int n = 0; n < kFrames; ++n) expected.push_back(frameName(n));
    EXPECT_EQ(listFolder(out), expected);
    // The output folder's name contains `$(touch made-by-shell)`. A shell that expanded it would
    // leave this file in its working folder, so both likely places are looked at.
    EXPECT_FALSE(std::filesystem::exists(s.folder + "/made-by-shell"));
    EXPECT_FALSE(std::filesystem::exists(dir / "made-by-shell"));

    // A claim a killed task left beside a written frame is removed by the finishing job.
    const std::string left = out + "/." + frameName(3) + ".claim";
    writeText(left, "node7 4242\n");
    const RunResult finished = runVoxtera({"farm", "finish", s.folder});
    EXPECT_EQ(finished.status, 0) << finished.err;
    EXPECT_FALSE(std::filesystem::exists(left));
}

TEST_F(FarmClusterTest, CancelStopsTheJobAndLeavesTheFramesWritten) {
    // Chunks of 2 give tasks 0 to 3. All of them are held, so releasing task 0 alone leaves three
    // that certainly have not run when the job is cancelled.
    const Submitted s = submit({"--chunk", "2", "--sbatch-arg=--hold"});
    ASSERT_FALSE(s.job.empty());
    release({s.job + "_0"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Frame 1 is the last frame of chunk 0, so its file shows that the chunk has got through its
    // work.
    while (!std::filesystem::exists(out + "/" + frameName(1))) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "chunk 0 wrote nothing";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The task must also have left the queue. Otherwise the cancel could hit it while it was
    // ending, and it might not count as done.
    waitForJobs(s.job + "_0");

    const RunResult r = runVoxtera({"farm", "cancel", s.job});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("the 2 of 8 frames written stay"), std::string::npos) << r.out;
    waitForJobs(s.job + "," + s.finisher);
    EXPECT_TRUE(std::filesystem::exists(out + "/" + frameName(0)));
    const json st = status(s.job);
    EXPECT_EQ(st["chunks"]["done"], 1);
    // Tasks 1 to 3 never ran. A cancelled chunk without its frames counts as failed, not as
    // waiting.
    EXPECT_EQ(st["chunks"]["failed"], 3);
    EXPECT_EQ(st["chunkList"][3]["schedulerState"], "CANCELLED");
    EXPECT_EQ(st["report"], nullptr);  // the finishing job was cancelled too
    // A second cancel finds no live jobs and says so.
    EXPECT_NE(runVoxtera({"farm", "cancel", s.job}).out.find("nothing to cancel"), std::string::npos);
}

TEST_F(FarmClusterTest, ABadShotIsNotSubmitted) {
    // The misspelt key "rotatoinY" is what must be caught, and caught by submit itself rather than
    // later by each task on a node.
    writeText(dir / "bad.json", R"({"composition": {"width": 48, "height": 32, "frameRate": 24, "duration": 8},
      "layers": [{"name": "Plate", "type": "footage", "source": "seq_%04d.png", "effect": {"rotatoinY": 3}}]})");
    // Lists every job in the queue, not just this test's, so the comparison below holds only while
    // nothing else on the cluster starts or ends.
    const std::string before = runCommand({"squeue", "-h", "-o", "%i"}).out;
    const RunResult r = runVoxtera({"farm", "submit", dir / "bad.json", "-o", out + "/f_####.png"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("did you mean \"rotationY\""), std::string::npos) << r.err;
    EXPECT_EQ(runCommand({"squeue", "-h", "-o", "%i"}).out, before);
    EXPECT_FALSE(std::filesystem::exists(out + "/.voxtera-farm"));
}

// Slurm drops a backslash from its log paths (then every task "never started"),
// and a newline breaks the listings: such paths are refused before anything is queued.
TEST_F(FarmClusterTest, PathsSlurmWouldNotPassOnAreRefused) {
    // `said` shows the character in the form the message must use: an escaped code such as \x0a,
    // never the raw byte, which would break the message or the terminal line.
    const struct {
        std::string folder, said;
    } cases[] = {
        {"back\\slash", "has a backslash (\\)"},
        {"new\nline", "has a control character (\\x0a)"},
        {"tab\there", "has a control character (\\x09)"},
        {"bell\x07", "has a control character (\\x07)"},
    };
    const std::string before = runCommand({"squeue", "-h", "-o", "%i"}).out;
    for (const auto& c : cases) {
        const std::string folder = dir / c.folder;
        const RunResult r = runVoxtera({"farm", "submit", dir / "shot.json", "-o", folder + "/f_####.png"});
        EXPECT_EQ(r.status, 2) << c.said;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        // The first newline must be the last character. For empty text this would pass as well,
        // because npos and size() - 1 are then the same value; the check above it is what proves
        // that there is a message.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "the message is one line: " << r.err;
        // The refusal has to come before the output folder is made.
        EXPECT_FALSE(std::filesystem::exists(folder)) << c.said;
    }
    // The same rule for the path of the composition: the folder really exists and the shot in it
    // is valid, so the newline in its name is the one thing to refuse.
    std::filesystem::create_directories(dir / "in\nside");
    writeText(dir / "in\nside/shot.json", kShot);
    const RunResult r = runVoxtera({"farm", "submit", dir / "in\nside/shot.json", "-o", out + "/f_####.png"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("the composition " + dir / "in\\x0aside/shot.json has a control character"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(runCommand({"squeue", "-h", "-o", "%i"}).out, before);
}

TEST_F(FarmClusterTest, ACancelledTaskLeavesItsFramesMissingUntilResumed) {
    const Submitted s = submit({"--chunk", "2", "--sbatch-arg=--hold"});
    ASSERT_FALSE(s.job.empty());
    // Everything but task 2 is let go, so task 2 is still held when it is cancelled below. The
    // finishing job has to be released by name too, or it would wait for ever.
    release({s.job + "_0", s.job + "_1", s.job + "_3", s.finisher});
    // Midway: chunk 0 has written its frames; chunk 2 is cancelled before it ran.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(out + "/" + frameName(1))) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "chunk 0 wrote nothing";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(runCommand({"scancel", s.job + "_2"}).status, 0);
    waitForJobs(s.job + "," + s.finisher);

    json st = status(s.job);
    // Three chunks of two frames make the 6 written; the cancelled chunk 2 covers 2 × 2 = 4 and 5,
    // which are the frames listed as missing below.
    EXPECT_EQ(st["chunks"]["done"], 3);
    EXPECT_EQ(st["chunks"]["failed"], 1);
    EXPECT_EQ(st["frames"]["written"], 6);
    const json& chunk = st["chunkList"][2];
    EXPECT_EQ(chunk["state"], "failed");
    EXPECT_EQ(chunk["schedulerState"], "CANCELLED");
    EXPECT_EQ(chunk["missing"], json({4, 5}));
    // The finishing job runs although a task was cancelled, and it reports the job as incomplete.
    // Compare the cancel test, where the finishing job goes too and the report is null.
    ASSERT_TRUE(st["report"].is_object());
    EXPECT_EQ(st["report"]["complete"], false);
    EXPECT_EQ(st["report"]["missing"], json({4, 5}));
    // The text form joins neighbouring frames into a range, 4-5, where the JSON lists each number.
    const RunResult text = runVoxtera({"farm", "status", s.job});
    EXPECT_NE(text.out.find("failed (CANCELLED): frames 4-5 missing"), std::string::npos) << text.out;

    const RunResult resumed = runVoxtera({"farm", "resume", s.job});
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_NE(resumed.out.find("resubmitted chunks 2 (frames 4-5)"), std::string::npos) << resumed.out;
    std::ifstream record(s.folder + "/job.json");
    // The record keeps one entry per submission: entry 0 is the original, entry 1 the resume. A
    // resubmitted chunk keeps its number, so the new entry names chunk 2 and not 0.
    const json submissions = json::parse(record)["submissions"];
    ASSERT_EQ(submissions.size(), 2u);
    EXPECT_EQ(submissions[1]["chunks"], json({2}));
    // The resume has jobs of its own, and waiting for the old ids would return at once. Nothing
    // here releases the new ones, so the wait ends in time only if they are not held as the first
    // submission was.
    waitForJobs(submissions[1]["arrayJob"].get<std::string>() + "," + submissions[1]["finisherJob"].get<std::string>());

    // The original job id still finds the job after a resume, and the counts cover both
    // submissions together.
    st = status(s.job);
    EXPECT_EQ(st["chunks"]["done"], 4);
    EXPECT_EQ(st["frames"]["written"], kFrames);
    EXPECT_EQ(st["report"]["complete"], true);
    renderLocally();
    expectFramesAsLocal();
    EXPECT_NE(runVoxtera({"farm", "resume", s.job}).out.find("nothing to resume"), std::string::npos);
}

TEST_F(FarmClusterTest, AFrameThatFailsIsReportedWithItsMessage) {
    // Held so that the picture can be damaged between submit's checks and the rendering. Chunks of
    // 4 give frames 0-3 and 4-7, so the damage falls in chunk 1.
    const Submitted s = submit({"--chunk", "4", "--sbatch-arg=--hold"});
    ASSERT_FALSE(s.job.empty());
    // Composition frame 5 shows sequence frame 6: its header stays (the checks
    // before rendering pass), its pixels go.
    const std::string seq = readFile(dir / "seq_0006.png");
    // A PNG starts with 8 signature bytes and a 25-byte IHDR chunk, which make the 33 bytes kept.
    // The picture's size can still be read, but there is no image data to decode.
    writeText(dir / "seq_0006.png", seq.substr(0, 33));
    release({s.job, s.finisher});
    waitForJobs(s.job + "," + s.finisher);

    const json st = status(s.job);
    EXPECT_EQ(st["chunks"]["done"], 1);
    // The chunk counts as failed because of one frame, yet frame 5 alone is missing: the task went
    // on to render 6 and 7 after the failure.
    EXPECT_EQ(st["chunks"]["failed"], 1);
    const json& chunk = st["chunkList"][1];
    EXPECT_EQ(chunk["missing"], json({5}));
    // Must stop the test on a mismatch, because the lines below index element 0 of a const array,
    // which is not checked.
    ASSERT_EQ(chunk["failures"].size(), 1u) << chunk.dump();
    EXPECT_EQ(chunk["failures"][0]["frame"], 5);
    EXPECT_NE(chunk["failures"][0]["message"].get<std::string>().find("seq_0006.png"), std::string::npos)
        << chunk.dump();
    const std::string report = readFile(s.folder + "/report.txt");
    EXPECT_NE(report.find("missing frames: 5"), std::string::npos) << report;
    EXPECT_NE(report.find("frame 5 (chunk 1): "), std::string::npos) << report;

    // A resume checks the shot again first: with the frame gone nothing is resubmitted.
    std::filesystem::remove(dir / "seq_0006.png");
    const RunResult resumed = runVoxtera({"farm", "resume", s.job});
    EXPECT_EQ(resumed.status, 2);
    EXPECT_NE(resumed.err.find("seq_0006.png"), std::string::npos) << resumed.err;
    std::ifstream record(s.folder + "/job.json");
    // Still the original submission alone, so the refused resume left the record as it was.
    EXPECT_EQ(json::parse(record)["submissions"].size(), 1u);
}

TEST_F(FarmClusterTest, ATaskRefusesAPlugInOfAnotherVersion) {
    // A private copy of the plug-in, since the test changes its bytes later and must not touch the
    // built file.
    const std::string plugin = dir / "Voxtera.so";
    std::string bytes = readFile(VOXTERA_PLUGIN_FILE);
    writeText(plugin, bytes);
    // The job is held until the copy has been changed. No chunk size is given, and the checks
    // below expect all 8 frames in a single chunk.
    const RunResult r = runVoxtera(
        {"--plugin", plugin, "farm", "submit", dir / "shot.json", "-o", out + "/f_####.png", "--sbatch-arg=--hold"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(submitted job (\d+): .* the finishing job (\d+))")));
    // Another install on the node: the PiPL's version word (after "8BIM" "eVER", id, length) differs.
    const size_t at = bytes.find("MIB8REVe");
    ASSERT_NE(at, std::string::npos);
    // The version word starts after 8 bytes of tags, 4 of id and 4 of length, which is offset 16.
    // Its lowest byte comes first, so adding 1 there turns 1048577 into 1048578.
    bytes[at + 16] = char(bytes[at + 16] + 1);
    writeText(plugin, bytes);
    release({m[1], m[2]});
    waitForJobs(m[1].str() + "," + m[2].str());

    const json st = status(m[1]);
    EXPECT_EQ(st["chunks"]["failed"], 1);
    // The task has to compare versions before it renders: a refusal after the first frame would
    // leave a file behind.
    EXPECT_EQ(st["frames"]["written"], 0);
    const std::string messages = st["chunkList"][0]["messages"].dump();
    EXPECT_NE(messages.find("but the job was submitted with version 1048577"), std::string::npos) << messages;
    EXPECT_FALSE(std::filesystem::exists(out + "/" + frameName(0)));
}

// A video output is rendered as frames in the job folder and encoded by the
// finishing job through `voxtera encode`; a build without it refuses the output.
TEST_F(FarmClusterTest, AVideoOutputIsEncodedByTheFinishingJob) {
    const std::string video = out + "/shot.mp4";
    // Asks the built command what it can do by looking for `encode` in its help, so one test
    // covers builds with it and builds without it.
    const bool canEncode = runVoxtera({"--help"}).out.find("\n  encode ") != std::string::npos;
    const RunResult r = runVoxtera({"farm", "submit", dir / "shot.json", "-o", video, "--chunk", "3"});
    if (!canEncode) {
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("a video output needs `voxtera encode`"), std::string::npos) << r.err;
        // Refused at submit, before a job folder is made, instead of after all the frames have
        // been rendered.
        EXPECT_FALSE(std::filesystem::exists(out + "/.voxtera-farm"));
        return;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex(R"(submitted job (\d+): .* the finishing job (\d+))")));
    waitForJobs(m[1].str() + "," + m[2].str());
    const json st = status(m[1]);
    // The frames are counted as for an image output, though here they are an intermediate step and
    // the video is the result.
    EXPECT_EQ(st["frames"]["written"], kFrames);
    ASSERT_TRUE(st["report"].is_object());
    EXPECT_EQ(st["report"]["video"]["written"], true) << st["report"].dump();
    ASSERT_TRUE(std::filesystem::exists(video));
    // `-count_frames` decodes the stream and counts, rather than trusting the number in the file's
    // header, and `csv=p=0` leaves the bare number, so the expected output is "8" and a newline.
    // When ffprobe does not succeed, the count is skipped.
    const vfarm::CommandResult probe = runCommand({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                                   "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", video});
    if (probe.status == 0) {
        EXPECT_EQ(probe.out, std::to_string(kFrames) + "\n");
    }
}

// Every job the scheduler holds under `name` (array tasks by their array job).
std::set<std::string> queuedJobsNamed(const std::string& name) {
    std::set<std::string> ids;
    std::istringstream lines(runCommand({"squeue", "-h", "-n", name, "-o", "%F"}).out);
    for (std::string id; std::getline(lines, id);) ids.insert(id);
    return ids;
}

// A job whose every chunk ended without its frames: each would be resubmitted.
Submitted cancelledJob(const Submitted& s) {
    EXPECT_EQ(runCommand({"scancel", s.job, s.finisher}).status, 0);
    waitForJobs(s.job + "," + s.finisher);
    return s;
}

TEST_F(FarmClusterTest, SubmitPassesOnlyOptionsChoosingWhereAndWhenJobsRun) {
    // A script that leaves a file behind if it is ever run, for the cases below to point at.
    writeText(dir / "evil.sh", "#!/bin/sh\ntouch " + (dir / "evil-ran") + "\n");
    // In these entries `/` binds tighter than `+`, so the path is built first and the option's
    // name is then put in front of it.
    const struct {
        std::string arg, said;
    } cases[] = {
        {"--export=ALL,BASH_ENV=" + dir / "evil.sh", "is not an option the farm passes on"},
        {"--wrap=touch " + dir / "evil-ran", "is not an option the farm passes on"},
        {"--chdir=/", "is not an option the farm passes on"},
        {dir / "evil.sh", "is not an option (sbatch would take a word for its script)"},
        {"-A", "is not a long option with its value in the same word"},
    };
    const std::string before = runCommand({"squeue", "-h", "-o", "%i"}).out;
    for (const auto& c : cases) {
        // The option and its value are passed as two words here, where the other tests use
        // `--sbatch-arg=...`; both forms have to work.
        const RunResult r = runVoxtera({"farm", "submit", dir / "shot.json", "-o", out + "/f_####.png", "--sbatch-arg", c.arg});
        EXPECT_EQ(r.status, 2) << c.arg;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--account"), std::string::npos) << "names what is allowed: " << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "the message is one line: " << r.err;
    }
    EXPECT_EQ(runCommand({"squeue", "-h", "-o", "%i"}).out, before);
    // Not even the output folder is there, so the options were checked before anything was
    // written.
    EXPECT_FALSE(std::filesystem::exists(out));
}

// job.json may be edited by anyone who can write the shared folder: resume,
// status and cancel take from it only what submit would have written.
TEST_F(FarmClusterTest, ARecordSubmitWouldNotWriteIsRefusedByEveryCommand) {
    // Cancelled first, so that a resume would have both chunks to resubmit. If a changed record
    // were accepted, its values would reach the scheduler and not stop at "nothing to resume".
    const Submitted s = cancelledJob(submit({"--chunk", "4", "--sbatch-arg=--hold"}));
    ASSERT_FALSE(s.job.empty());
    const std::string recordFile = s.folder + "/job.json";
    const json record = json::parse(readFile(recordFile));
    writeText(dir / "evil.sh", "#!/bin/sh\ntouch " + (dir / "evil-ran") + "\n");
    // One member is changed per case: the job name, the scheduler options, the two program paths
    // and the job id. `said` is the part of the message that must name the trouble, with control
    // characters escaped.
    const struct {
        const char* member;
        json value;
        std::string said;
    } cases[] = {
        {"name", "shot\ntouch " + dir / "evil-ran", "\"name\" \"shot\\x0atouch "},
        {"sbatchArgs", json::array({"--export=ALL,BASH_ENV=" + dir / "evil.sh"}), "is not an option the farm passes on"},
        {"sbatchArgs", json::array({dir / "evil.sh"}), "is not an option (sbatch would take a word for its script)"},
        {"voxtera", "voxtera", "\"voxtera\" \"voxtera\" is not an absolute path"},
        {"plugin", dir / "a\nb.so", "has a control character (\\x0a)"},
        {"id", "1 --user=root", "\"id\" \"1 --user=root\" is not a job id"},
    };
    const std::string before = runCommand({"squeue", "-h", "-o", "%i"}).out;
    for (const auto& c : cases) {
        // Starts again from the good record each time, so the refusal can only come from the one
        // member changed.
        json tampered = record;
        tampered[c.member] = c.value;
        writeText(recordFile, tampered.dump(2));
        for (const char* command : {"resume", "status", "cancel"}) {
            // The job is named by its folder, not its id, so the command reads this very file even
            // when the id in it has been changed.
            const RunResult r = runVoxtera({"farm", command, s.folder});
            EXPECT_EQ(r.status, 2) << command << " " << c.member << ": " << r.out;
            // Must be at position 0: the message opens with the file at fault, which tells the
            // user what to look at.
            EXPECT_EQ(r.err.find("voxtera: " + recordFile + ": "), 0u) << r.err;
            EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "the message is one line: " << r.err;
        }
    }
    json submission = record;
    // The ids inside each submission are checked too, not just the one at the top. They are what
    // cancel hands to the scheduler, where a word starting with dashes would be read as an option.
    submission["submissions"][0]["arrayJob"] = "--user=root";
    writeText(recordFile, submission.dump(2));
    const RunResult r = runVoxtera({"farm", "cancel", s.folder});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("\"arrayJob\" \"--user=root\" is not a job id"), std::string::npos) << r.err;

    EXPECT_EQ(runCommand({"squeue", "-h", "-o", "%i"}).out, before);
    EXPECT_EQ(json::parse(readFile(recordFile))["submissions"].size(), 1u);
    // The script's mark is missing, so none of the changed records got it run.
    EXPECT_FALSE(std::filesystem::exists(dir / "evil-ran"));
}

TEST_F(FarmClusterTest, ResumesAtOnceResubmitTheChunksOnce) {
    // A file name of its own gives the jobs a name of their own, "voxtera-race", so that they can
    // be listed and cancelled by name without touching jobs of other tests.
    writeText(dir / "race.json", kShot);
    // Resubmitted chunks wait an hour, so the scheduler still lists them below.
    const RunResult submitted = runVoxtera({"farm", "submit", dir / "race.json", "-o", out + "/f_####.png", "--chunk",
                                            "4", "--sbatch-arg=--begin=now+1hour"});
    ASSERT_EQ(submitted.status, 0) << submitted.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(submitted.out, m, std::regex(R"(submitted job (\d+): .* the finishing job (\d+)\njob folder: ([^\n]+))")));
    const Submitted s = cancelledJob({m[1], m[2], m[3]});

    std::vector<Child> resumes;
    // All four are started before any is waited for, so that they overlap and compete for the same
    // record.
    for (int i = 0; i < 4; ++i) resumes.push_back(startVoxtera({"farm", "resume", s.folder}));
    int resubmitted = 0;
    for (Child& child : resumes) {
        const RunResult r = finish(child);
        const bool did = r.out.find("resubmitted chunks 0,1") != std::string::npos;
        resubmitted += did;
        if (!did) {
            // A resume that did nothing may end in two ways, depending on timing: it met another
            // one at work (status 1), or it came after that one had finished and found the chunks
            // queued (status 0).
            EXPECT_TRUE((r.status == 1 && r.err.find(s.folder + ": a resume of this job is already running") != std::string::npos) ||
                        (r.status == 0 && r.out.find("nothing to resume") == 0))
                << r.status << " " << r.out << r.err;
        }
    }
    const json submissions = json::parse(readFile(s.folder + "/job.json"))["submissions"];
    std::set<std::string> recorded, finishers;
    // Starts at 1 to pass over the original submission, whose jobs were cancelled and are no
    // longer in the queue.
    for (size_t i = 1; i < submissions.size(); ++i) {
        recorded.insert(submissions[i]["arrayJob"].get<std::string>());
        finishers.insert(submissions[i]["finisherJob"].get<std::string>());
    }
    // Has to be read before the cancels below, which empty the queue of these names.
    const std::set<std::string> queued = queuedJobsNamed("voxtera-race");
    const std::set<std::string> queuedFinishers = queuedJobsNamed("voxtera-race-finish");
    // Cancelled before the checks, by name and not from the record, so that jobs missing from the
    // record go as well. Left alone, they would start in an hour, when the scratch folder is gone.
    runCommand({"scancel", "-n", "voxtera-race"});
    runCommand({"scancel", "-n", "voxtera-race-finish"});
    EXPECT_EQ(resubmitted, 1);
    EXPECT_EQ(submissions.size(), 2u);
    // Equal sets catch errors in both directions: a job queued twice that the record does not
    // know, and a recorded job that the scheduler never got.
    EXPECT_EQ(queued, recorded) << "every job the scheduler holds is in the record";
    EXPECT_EQ(queuedFinishers, finishers);
}

}  // namespace
