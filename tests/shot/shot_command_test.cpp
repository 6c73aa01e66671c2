// `voxtera render COMP.json`: frame ranges, skipping finished frames, worker
// processes, exit statuses and interrupts, run on the built command.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "media/atomic_file.h"
#include "media/image_io.h"
#include "test_support.h"

namespace {

// Equals the "duration" of kShot and the count of seq_ pictures that SetUp writes. The expected
// messages below spell the same number out, such as "frames 0 to 5" and "1 of 6", so they change
// together.
constexpr int kFrames = 6;

// A camera move, a light, motion blur, an image sequence as the source layer.
const char* const kShot = R"({
  "composition": {"width": 96, "height": 64, "frameRate": 24, "duration": 6, "motionBlur": true},
  "layers": [
    {"name": "Cam", "type": "camera", "position": {"keys": [[0, [48, 32, -150]], [5, [20, 10, -110]]]},
     "pointOfInterest": [48, 32, 0], "zoom": 120},
    {"name": "Light", "type": "light", "position": [0, 0, -100]},
    {"name": "Plate", "type": "footage", "source": "seq_%04d.png", "firstFrame": 1, "visible": false},
    {"name": "Photo", "type": "footage", "source": "photo.png",
     "effect": {"objectType": "Surface", "layerToUse": "Plate", "anchorX": 48, "anchorY": 32,
                "rotationY": {"keys": [[0, 0], [5, 60]]}, "useCompositionLighting": true,
                "numberOfLights": 1, "motionBlurQuality": 2}}
  ]
})";

// Decodes the whole file, so a picture cut short counts as not whole. A decoding error becomes
// false, which lets a test report the file by name instead of ending on the exception.
bool isWholePng(const std::string& path, int width, int height) {
    try {
        const vmedia::RgbaImage image = vmedia::loadImage(path);
        return image.width == width && image.height == height;
    } catch (const std::exception&) {
        return false;
    }
}

// googletest builds a new fixture for each test, so every test starts with its own folder of
// inputs and may damage or overwrite them freely.
class ShotCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeTestPicture(dir / "photo.png", 96, 64);
        // The name has room for one digit after "seq_000", so this holds up to kFrames = 9. With
        // "firstFrame" 1, composition frame n shows file n + 1. The seed makes neighbouring files
        // differ, so the plate visibly changes from frame to frame.
        for (int n = 1; n <= kFrames; ++n) writeTestPicture(dir / ("seq_000" + std::to_string(n) + ".png"), 96, 64, n);
        writeText(dir / "shot.json", kShot);
        // Twelve frames that take long enough to be interrupted; the interrupt test relies on this
        // count as its upper bound.
        writeText(dir / "slow.json", slowSphereShot(12));
    }
    // The four # marks give the names that frameName() builds. Extra arguments come after the
    // output, and without "--frames" among them the whole composition is rendered.
    RunResult render(const std::string& out, std::vector<std::string> extra, const std::string& shot = "shot.json") {
        std::vector<std::string> args{"render", dir / shot, "-o", out + "/" + "f_####.png"};
        args.insert(args.end(), extra.begin(), extra.end());
        return runVoxtera(args);
    }
    ScratchDir dir;
};

TEST_F(ShotCommandTest, RendersTheFramesOfTheRange) {
    const std::string out = dir / "range";
    // First 1, last 5, step 2: frames 1, 3 and 5.
    const RunResult r = render(out, {"--frames", "1-5x2"});
    ASSERT_EQ(r.status, 0) << r.err;
    // listFolder() also returns names that start with a dot, so an exact match proves that no
    // temporary file stayed behind.
    EXPECT_EQ(listFolder(out), (std::vector<std::string>{"f_0001.png", "f_0003.png", "f_0005.png"}));
    for (int n : {1, 3, 5}) {
        EXPECT_TRUE(isWholePng(out + "/" + frameName(n), 96, 64)) << n;
        EXPECT_NE(r.out.find("wrote " + out + "/" + frameName(n)), std::string::npos) << r.out;
    }
    // The camera, the rotation and the sequence animate.
    EXPECT_NE(readFile(out + "/f_0001.png"), readFile(out + "/f_0003.png"));
    EXPECT_NE(readFile(out + "/f_0003.png"), readFile(out + "/f_0005.png"));

    // The factor divides both sides: 96 x 64 becomes 48 x 32.
    const RunResult half = render(dir / "half", {"--frames", "2", "--downsample", "2"});
    ASSERT_EQ(half.status, 0) << half.err;
    EXPECT_TRUE(isWholePng(dir / "half/f_0002.png", 48, 32));
}

// The id of a process that has ended and been reaped.
pid_t endedProcess() {
    // The child leaves through _exit so that it runs none of the test program's exit handlers and
    // flushes none of its buffers. The wait matters too: an unreaped child is a zombie whose id
    // still counts as existing.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

TEST_F(ShotCommandTest, TemporariesThatKilledRunsLeftAreRemoved) {
    const std::string out = dir / "killed";
    std::filesystem::create_directories(out);
    const std::string ended = std::to_string(endedProcess());
    // Taken from the same library function that names the temporaries, so that these files look
    // like ones made on this machine.
    const std::string here = vmedia::thisHostTag();
    // Each entry is a file name, whether it must survive, and how old it is made to look. The name
    // carries a host tag and a process id after ".tmp-", or the id alone. Names with no proper
    // host part, such as "-x" or "--" before the id, must be left alone even though the id has
    // ended.
    struct Entry {
        std::string name;
        bool stays;
        int ageMinutes = 0;
    } entries[] = {
        {".f_0001.png.tmp-" + here + "-" + ended, false},
        {".f_0002.png.tmp-" + ended, false},  // an older version's name
        {".f_0002.png.tmp-" + here + "-" + std::to_string(getpid()), true},  // its process runs
        {".f_0004.png.tmp-" + here + "-" + ended, true},                     // not a frame of this run
        {".notes.txt.tmp-" + ended, true},
        {".f_0001.png.tmp-x" + ended, true},
        {".f_0001.png.tmp--" + ended, true},
        // Another machine's: its process ids say nothing here, only the file's age.
        {".f_0001.png.tmp-node7-" + ended, true, 5},
        {".f_0002.png.tmp-node7-" + std::to_string(getpid()), false, 61},
    };
    // The age is set after the text is written, because writing would move the time back to now.
    // The two node7 files, 5 and 61 minutes old, lie on either side of the age at which a foreign
    // file is given up.
    for (const Entry& e : entries) {
        writeText(out + "/" + e.name, "half a frame");
        std::filesystem::last_write_time(out + "/" + e.name, std::filesystem::file_time_type::clock::now() -
                                                                  std::chrono::minutes(e.ageMinutes));
    }
    const RunResult r = render(out, {"--frames", "1-2", "--skip-existing"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const Entry& e : entries) EXPECT_EQ(std::filesystem::exists(out + "/" + e.name), e.stays) << e.name;
    EXPECT_TRUE(isWholePng(out + "/f_0001.png", 96, 64));
    // Three entries have stays = false: the tagged and the untagged name with the ended id, and
    // the foreign file aged 61 minutes.
    EXPECT_NE(r.err.find("removed 3 temporary files that ended runs left in " + out), std::string::npos) << r.err;
}

TEST_F(ShotCommandTest, AnUnwritableFolderIsFoundBeforeTheFirstFrame) {
    std::vector<std::string> folders = {"/sys"};  // takes no files, even from root
    // Root is not held back by permission bits, so the locked folder would prove nothing there.
    if (geteuid() != 0) {
        std::filesystem::create_directories(dir / "locked");
        // Mode 0500: the folder can be entered and listed but takes no new files. ScratchDir can
        // still remove it, since deleting an empty folder needs write access to its parent only.
        std::filesystem::permissions(dir / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        folders.push_back(dir / "locked");
    }
    for (const std::string& folder : folders) {
        const RunResult r = render(folder, {"--frames", "0-1"});
        EXPECT_EQ(r.status, 2) << folder << ": " << r.err;
        EXPECT_NE(r.err.find("voxtera: cannot write into the output folder " + folder + ": "), std::string::npos)
            << r.err;
        // The word would appear in a message such as "frame 0 failed", so its absence shows that
        // the folder was tried first.
        EXPECT_EQ(r.err.find("frame"), std::string::npos) << "no frame was rendered: " << r.err;
    }
}

TEST_F(ShotCommandTest, PrintfPatternsAndTimesInSecondsPickTheFrames) {
    const std::string out = dir / "printf";
    // 24 frames a second: 0.125 s is frame 3, 0.2 s lies in frame 4.
    const RunResult r = runVoxtera({"render", dir / "shot.json", "-o", out + "/f_%04d.png", "--frames", "0.125s-0.2s"});
    ASSERT_EQ(r.status, 0) << r.err;
    // 0.2 x 24 is 4.8, which must go down to frame 4 and not be rounded to 5. Both ends of the
    // range are rendered.
    EXPECT_EQ(listFolder(out), (std::vector<std::string>{"f_0003.png", "f_0004.png"}));
    EXPECT_TRUE(isWholePng(out + "/f_0004.png", 96, 64));
}

TEST_F(ShotCommandTest, SkipExistingLeavesFinishedFramesAlone) {
    const std::string out = dir / "resume";
    std::filesystem::create_directories(out);
    // Not a PNG on purpose: the skip goes by the file's presence, and any rewrite of the frame
    // would show at once.
    writeText(out + "/f_0001.png", "finished earlier");
    RunResult r = render(out, {"--frames", "0-2", "--skip-existing"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(out + "/f_0001.png"), "finished earlier");
    EXPECT_TRUE(isWholePng(out + "/f_0000.png", 96, 64));
    EXPECT_TRUE(isWholePng(out + "/f_0002.png", 96, 64));
    EXPECT_NE(r.err.find("1 frames exist already and are skipped"), std::string::npos) << r.err;
    // Standard output lists the frames written by this run, so a skipped one must not appear
    // there.
    EXPECT_EQ(r.out.find("f_0001.png"), std::string::npos) << r.out;

    // All three frames exist by now, so the run has nothing to do, and that counts as success with
    // nothing on standard output.
    r = render(out, {"--frames", "0-2", "--skip-existing"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");

    // Without the option every frame is rendered again.
    r = render(out, {"--frames", "0-2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(isWholePng(out + "/f_0001.png", 96, 64));
}

TEST_F(ShotCommandTest, TwoJobsWriteTheSameBytesAsOne) {
    const RunResult one = render(dir / "one", {"--jobs", "1"});
    const RunResult two = render(dir / "two", {"--jobs", "2"});
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(two.status, 0) << two.err;
    // Checked before the comparison because listFolder() gives an empty list for a folder that is
    // missing, and two empty lists would be equal.
    ASSERT_EQ(listFolder(dir / "one").size(), size_t(kFrames));
    EXPECT_EQ(listFolder(dir / "one"), listFolder(dir / "two"));
    for (int n = 0; n < kFrames; ++n)
        EXPECT_EQ(readFile(dir / ("one/" + frameName(n))), readFile(dir / ("two/" + frameName(n)))) << n;
}

TEST_F(ShotCommandTest, AFrameRenderedTwiceInTwoProcessesIsByteIdentical) {
    // Each call starts the command anew, so a and b come from separate processes.
    ASSERT_EQ(render(dir / "a", {"--frames", "4"}).status, 0);
    ASSERT_EQ(render(dir / "b", {"--frames", "4"}).status, 0);
    // Also after other frames in the same process: nothing carries over.
    ASSERT_EQ(render(dir / "c", {"--frames", "0-4"}).status, 0);
    const std::string a = readFile(dir / "a/f_0004.png");
    // readFile() returns an empty string for a file it cannot open; without this check three
    // missing frames would pass as identical.
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, readFile(dir / "b/f_0004.png"));
    EXPECT_EQ(a, readFile(dir / "c/f_0004.png"));
}

TEST_F(ShotCommandTest, AFailingFrameFailsAloneWithStatusOne) {
    // A header that reads, over pixels that do not: found by the frame that needs it.
    const std::string good = readFile(dir / "seq_0003.png");
    // The PNG signature takes 8 bytes and the IHDR chunk 25, so the first 60 bytes keep the size
    // readable while the rest of the picture is gone.
    writeText(dir / "seq_0003.png", good.substr(0, 60));
    const std::string out = dir / "failing";
    const RunResult r = render(out, {"--jobs", "2"});
    EXPECT_EQ(r.status, 1) << r.err;
    // File seq_0003.png is the plate of frame 2, because the sequence starts with file 1 at frame
    // 0.
    EXPECT_NE(r.err.find("frame 2 failed: cannot decode image"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1 of 6 frames failed: 2"), std::string::npos) << r.err;
    // The frames on both sides of the failed one are there, and neither f_0002.png nor a temporary
    // for it is.
    EXPECT_EQ(listFolder(out),
              (std::vector<std::string>{"f_0000.png", "f_0001.png", "f_0003.png", "f_0004.png", "f_0005.png"}));
}

// Status 2 means that the request was refused before any work, while status 1 is for frames that
// failed during a run.
TEST_F(ShotCommandTest, BadArgumentsExitWithTwoAndWriteNothing) {
    writeTestPicture(dir / "still.png", 8, 8);
    // The arguments are option and value pairs, which the loop below relies on. Downsample 65 is
    // the first factor too large for the 64-pixel height (64 / 65 gives 0), hence "the largest
    // factor is 64".
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--frames", "4-2"}, "--frames \"4-2\": the first frame comes after the last"},
        {{"--frames", "0-6"}, "--frames \"0-6\": the composition has frames 0 to 5"},
        {{"--frames", "0-5x0"}, "the step must be 1 or more"},
        {{"--jobs", "0"}, "--jobs 0: use 1 to 64 processes"},
        {{"--downsample", "0"}, "--downsample 0: the factor must be 1 or more"},
        {{"--downsample", "65"}, "--downsample 65 leaves no pixel of the effect layer's 96 x 64 image"},
        {{"--downsample", "2147483000"}, "photo.png; the largest factor is 64"},
        {{"--background", "plaid"}, "--background plaid: expected"},
        {{"--driver-layer", "still.png"}, "--source-layer and --driver-layer apply to a single picture"},
        {{"-o", "x/f_%04d_####.png"}, "the file name's last run of # stands for the frame number"},
        {{"-o", "x/shot.png"}, "has no #### or %04d for the frame number, and 6 frames are to be rendered"},
        {{"--plugin", "/nonexistent/Voxtera.so"}, "plug-in not found: /nonexistent/Voxtera.so"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args;
        // Neither "bad" nor "x" exists beforehand, so finding one of them later means that the
        // command made an output folder before it had checked its arguments.
        std::string output = dir / "bad/f_####.png";
        // Sorts the pairs by where they belong: "-o" replaces the default output, "--plugin" is
        // held back, and the others follow the output.
        for (size_t i = 0; i < c.args.size(); i += 2) {
            if (c.args[i] == "-o") output = dir / c.args[i + 1];
            else if (c.args[i] != "--plugin") args.insert(args.end(), {c.args[i], c.args[i + 1]});
        }
        std::vector<std::string> full;
        // "--plugin" goes before the word "render", unlike the options of the command itself.
        if (c.args[0] == "--plugin") full = {"--plugin", c.args[1]};
        full.insert(full.end(), {"render", dir / "shot.json", "-o", output});
        full.insert(full.end(), args.begin(), args.end());
        const RunResult r = runVoxtera(full);
        EXPECT_EQ(r.status, 2) << c.message << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "bad")) << c.message;
        EXPECT_FALSE(std::filesystem::exists(dir / "x")) << c.message;
    }
    // The reverse of the "--driver-layer" case: options meant for compositions are refused for a
    // single picture.
    const RunResult single = runVoxtera({"render", dir / "still.png", "-o", dir / "still_out.png", "--jobs", "2"});
    EXPECT_EQ(single.status, 2);
    EXPECT_NE(single.err.find("--frames, --jobs and --skip-existing apply to composition files"), std::string::npos);
    std::filesystem::create_directory(dir / "folder.json");
    // Opening a FIFO for reading blocks until a writer comes. The command should refuse it by its
    // file type; if it opens it instead, the watchdog releases it so that the test fails rather
    // than hangs. The object has to live until the loop is done.
    FifoWithWatchdog fifo(dir / "pipe.json");
    for (const auto& [name, reason] : {std::pair{"folder.json", "is a directory"}, {"pipe.json", "not a regular file"}}) {
        const RunResult r = runVoxtera({"render", dir / name, "-o", dir / "bad/f_####.png"});
        EXPECT_EQ(r.status, 2) << name;
        EXPECT_NE(r.err.find(std::string(name) + ": cannot read the composition file: " + reason), std::string::npos)
            << r.err;
    }
    const RunResult missing = runVoxtera({"render", dir / "none.json", "-o", dir / "bad/f_####.png"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("none.json: cannot read the composition file: No such file or directory"),
              std::string::npos)
        << missing.err;
}

// No output may be a file the shot reads, however it is named: the refusal names
// both, before anything renders, and the input is left as it was.
TEST_F(ShotCommandTest, AnOutputThatIsAnInputIsRefusedNamingBoth) {
    writeTestPicture(dir / "driver.png", 96, 64, 9);
    // The link points back at the scratch folder itself, so link/photo.png and photo.png are one
    // file under two paths, and comparing the path texts would not find the clash.
    std::filesystem::create_directory_symlink(dir.path, dir / "link");
    // In every case args[3] is the output, which the checks below use. For frames 2-3 the refusal
    // names seq_0002.png, the plate of frame 1: the whole sequence is protected, not just the
    // files that the chosen frames show.
    struct Case {
        std::vector<std::string> args;
        const char* input;  // the file that must stay as it was
        std::string says;
    } cases[] = {
        {{"render", dir / "shot.json", "-o", dir / "photo.png", "--frames", "0"}, "photo.png",
         "the footage of layer \"Photo\""},
        {{"render", dir / "shot.json", "-o", dir / "link/photo.png", "--frames", "0"}, "photo.png",
         "the footage of layer \"Photo\""},
        {{"render", dir / "shot.json", "-o", dir / "seq_####.png", "--frames", "2-3"}, "seq_0003.png",
         "a frame of the footage of layer \"Plate\" (" + dir / "seq_0002.png" + ")"},
        {{"render", dir / "shot.json", "-o", dir / "link/seq_%04d.png", "--frames", "0-2"}, "seq_0001.png",
         "a frame of the footage of layer \"Plate\""},
        {{"render", dir / "photo.png", "-o", dir / "photo.png"}, "photo.png", "the input image"},
        {{"render", dir / "photo.png", "-o", dir / "link/driver.png", "--driver-layer", dir / "driver.png",
          "--set", "enableLayerDriver=on"}, "driver.png", "the driver layer"},
        {{"render", dir / "photo.png", "-o", dir / "seq_0001.png", "--source-layer", dir / "link/seq_0001.png"},
         "seq_0001.png", "the source layer"},
    };
    for (const Case& c : cases) {
        const std::string before = readFile(dir / c.input);
        const RunResult r = runVoxtera(c.args);
        EXPECT_EQ(r.status, 2) << c.args[3] << ": " << r.err;
        EXPECT_NE(r.err.find(" is " + c.says), std::string::npos) << r.err;
        // Compares the folder part only, since the message may give the file name with its number
        // filled in where the pattern has # or %04d.
        EXPECT_NE(r.err.find("output " + c.args[3].substr(0, c.args[3].rfind('/'))), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("the shot would write over what it reads"), std::string::npos) << r.err;
        // Byte for byte the same, so the input was not even opened for writing and cut to nothing.
        EXPECT_EQ(readFile(dir / c.input), before) << c.args[3];
    }
    // Other names in the same folders still render.
    const RunResult fine = runVoxtera({"render", dir / "shot.json", "-o", dir / "link/seq_##.png", "--frames", "1"});
    // The pattern has two # marks, so its name for frame 1 is shorter than seq_0001.png and meets
    // none of the inputs, although the folder is the same.
    EXPECT_EQ(fine.status, 0) << fine.err;
}

// A '#' in a folder's name is part of the name: the file name's last run is the number.
TEST_F(ShotCommandTest, HashesInFolderNamesAreNames) {
    std::filesystem::create_directory(dir / "take#2");
    const RunResult r = runVoxtera({"render", dir / "shot.json", "-o", dir / "take#2/f_####.png", "--frames", "0-1"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Had the # of the folder been taken for the number, the frames would have gone to folders of
    // other names.
    EXPECT_EQ(listFolder(dir / "take#2"), (std::vector<std::string>{"f_0000.png", "f_0001.png"}));
}

struct InterruptCase {
    const char* jobs;
    int signal;
};

// googletest finds this by argument type and uses it to describe the parameter; otherwise it would
// print the raw bytes of the struct.
void PrintTo(const InterruptCase& c, std::ostream* os) { *os << "--jobs " << c.jobs << ", signal " << c.signal; }

// The fixture already derives from Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class ShotInterruptTest : public ShotCommandTest, public ::testing::WithParamInterface<InterruptCase> {};

// The signal goes to the command alone (not to its workers): it stops handing out
// frames and passes the signal on; every file there is whole, none half written.
TEST_P(ShotInterruptTest, LeavesOnlyWholeFilesAndExits130) {
    const std::string out = dir / "interrupted";
    const auto start = std::chrono::steady_clock::now();
    Child child = startVoxtera({"render", dir / "slow.json", "-o", out + "/f_####.png", "--jobs", GetParam().jobs});
    const auto deadline = start + std::chrono::seconds(120);
    // True once a finished frame exists. Names with a leading dot are temporaries of a frame still
    // being written and do not count.
    auto written = [&] {
        for (const std::string& name : listFolder(out))
            if (name[0] != '.') return true;
        return false;
    };
    while (!written() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(written()) << "no frame was written in time";
    // Includes the start of the process and the polling delay, so it is a generous measure of one
    // frame. Half of it is the time limit for stopping.
    const auto firstFrame = std::chrono::steady_clock::now() - start;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // into the next frame
    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(child.pid, GetParam().signal), 0);
    // Returns when the command has ended, so the time taken next covers the whole shutdown,
    // workers included if the command waits for them.
    const RunResult r = finish(child);
    // The plug-in ended the frame in progress through its abort path instead of finishing it.
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, firstFrame / 2);

    // The same status for both signals. finish() would report a command killed outright by SIGTERM
    // as 128 + 15 = 143, so 130 there shows that the command handled the signal and left by
    // itself. For SIGINT, where both ways give 130, the message makes the difference.
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_NE(r.err.find("interrupted"), std::string::npos) << r.err;
    const std::vector<std::string> files = listFolder(out);
    EXPECT_GE(files.size(), 1u);
    // Fewer than the 12 frames of slow.json: the signal really cut the run short.
    EXPECT_LT(files.size(), 12u);
    for (const std::string& name : files) {
        EXPECT_NE(name[0], '.') << "a temporary file is left: " << name;
        EXPECT_TRUE(isWholePng(out + "/" + name, 96, 64)) << name;
        // What is on disk was also announced, so a script that reads standard output misses no
        // finished frame.
        EXPECT_NE(r.out.find("wrote " + out + "/" + name), std::string::npos) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(OneAndTwoJobs, ShotInterruptTest,
                         ::testing::Values(InterruptCase{"1", SIGINT}, InterruptCase{"2", SIGINT},
                                           InterruptCase{"2", SIGTERM}),
                         [](const ::testing::TestParamInfo<InterruptCase>& info) {
                             // Test names may hold only letters, digits and underscores, and must
                             // be unique; this gives for example "jobs2_SIGTERM".
                             return std::string("jobs") + info.param.jobs +
                                    (info.param.signal == SIGINT ? "_SIGINT" : "_SIGTERM");
                         });

}  // namespace

namespace {

// A single picture is interrupted the same way: the plug-in ends its pass, and
// neither the output nor a temporary file is left.
TEST(SinglePictureInterrupt, EndsThePassAndWritesNothing) {
    ScratchDir dir;
    // Large enough, with the fine sphere set below, for the pass to be still running when the
    // signal arrives.
    writeTestPicture(dir / "big.png", 900, 600);
    Child child = startVoxtera({"render", dir / "big.png", "-o", dir / "out.png", "--progress", "--set",
                                "objectType=Sphere", "--set", "sphereXDownsample=2", "--set", "sphereYDownsample=2"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Standard error goes to a file, so it can be read while the command runs. Waiting for
    // "rendering", which "--progress" is there to print, puts the signal inside the pass and not
    // in the start-up.
    while (readFile(child.errFile).find("rendering") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(::kill(child.pid, SIGINT), 0);
    const RunResult r = finish(child);
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_NE(r.err.find("interrupted"), std::string::npos) << r.err;
    // The captured output lies directly in /tmp, outside this folder, so the input alone may
    // remain here, dot files included.
    EXPECT_EQ(listFolder(dir.path), (std::vector<std::string>{"big.png"}));
}

}  // namespace
