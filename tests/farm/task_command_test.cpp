// A farm task renders the shot `farm submit` was given with every render
// option: its command line is made from the job's shot request, and the
// finisher's encode carries the video options.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "farm/command_run.h"
#include "farm/job_record.h"
#include "farm/job_scripts.h"
#include "media/image_io.h"
#include "test_support.h"

namespace {

// The words of the script's `render` line, as bash reads them.
std::vector<std::string> renderWords(const std::string& script) {
    // The first "render " in the script has to be the command itself, because the search takes
    // whatever comes first. With none there, `at` is npos and substr throws std::out_of_range,
    // failing the test.
    const size_t at = script.find("render ");
    const size_t end = script.find('\n', at);
    const std::string line = script.substr(at, end - at);
    // Bash does the unquoting, so a path with a space or an apostrophe comes back as one word only
    // if the script quoted it. The script's own `frames` and `output` variables are set to the
    // markers FRAMES and OUTPUT, which lets the expected lists show where it uses a variable
    // instead of a fixed value.
    const vfarm::CommandResult r =
        vfarm::runCommand({"bash", "-c", "frames=FRAMES output=OUTPUT; for w in " + line + "; do echo \"$w\"; done"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> words;
    size_t from = 0;
    // echo ends each word with a newline, so nothing is lost by dropping what follows the last
    // one, and an empty word is kept as an empty string.
    for (size_t nl; (nl = r.out.find('\n', from)) != std::string::npos; from = nl + 1)
        words.push_back(r.out.substr(from, nl - from));
    return words;
}

// The base record the tests alter. Its composition path holds a space and an apostrophe on
// purpose, so each script made from it also exercises the quoting.
vfarm::JobRecord record() {
    vfarm::JobRecord r;
    r.name = "shot";
    r.folder = "/farm/.voxtera-farm/shot-7";
    r.shot.composition = "/shots/it's here.json";
    r.shot.output = "/farm/f_####.png";
    r.voxtera = "/opt/voxtera";
    r.plugin = "/opt/Voxtera.so";
    r.cpusPerTask = 3;
    // Three frames in chunks of two: task 0 gets frames 0 and 1, the range the local render in
    // TaskRendersWithTheOptions must match.
    r.chunks = vfarm::splitIntoChunks({0, 1, 2}, 2);
    return r;
}

TEST(FarmTaskCommand, CarriesEveryRenderOption) {
    vfarm::JobRecord frames = record();
    frames.shot.pngCompression = 9;
    frames.shot.downsample = 2;
    frames.shot.background = "#203040";
    frames.shot.strict = true;
    frames.shot.settings = "/shots/look.json";
    frames.shot.sets = {"sphereSize=20", "fogColor=#ff8000"};
    frames.shot.fit = true;
    vfarm::JobRecord video = record();
    video.shot.output = "/farm/.voxtera-farm/shot-7/frames/f_####.png";
    video.video = "/farm/shot.mp4";
    video.rate = 23.976;
    // Zero is a real setting, not "unset": it must still come out as `--png-compression 0`, while
    // a record that never set it yields no such option.
    video.shot.pngCompression = 0;
    // crf and preset belong to the encode: they are absent from the render words expected below
    // and appear only in encodeArgs.
    video.shot.crf = 30;
    video.shot.preset = "fast";
    video.shot.premultiplied = true;
    // Whole word lists are compared, so an extra, missing or reordered option fails. A shot of
    // frames names its output pattern outright; one with a video takes `-o` from the script's
    // `output` variable.
    const struct {
        const char* name;
        vfarm::JobRecord record;
        std::vector<std::string> render;
    } cases[] = {
        {"frames", frames,
         {"render", "/shots/it's here.json", "-o", "/farm/f_####.png", "--settings", "/shots/look.json", "--set",
          "sphereSize=20", "--set", "fogColor=#ff8000", "--fit", "--frames", "FRAMES", "--downsample", "2",
          "--jobs", "3", "--skip-existing", "--background", "#203040", "--png-compression", "9", "--strict"}},
        {"video", video,
         {"render", "/shots/it's here.json", "-o", "OUTPUT", "--frames", "FRAMES", "--jobs", "3", "--skip-existing",
          "--premultiplied", "--png-compression", "0"}},
    };
    for (const auto& c : cases) EXPECT_EQ(renderWords(vfarm::chunkScript(c.record)), c.render) << c.name;
    // The render's frame pattern is the encode's input, and 23.976 must be printed without
    // rounding or stray digits.
    EXPECT_EQ(vfarm::encodeArgs(video),
              (std::vector<std::string>{"encode", video.shot.output, "-o", "/farm/shot.mp4", "--rate", "23.976", "--crf",
                                        "30", "--preset", "fast"}));
}

// The script run as an array task would run it, without a scheduler: the frames
// are the ones a local render of the same options writes.
TEST(FarmTaskCommand, TaskRendersWithTheOptions) {
    ScratchDir dir;
    writeTestPicture(dir / "seq.png", 32, 24);
    writeText(dir / "shot.json", R"({"composition": {"width": 32, "height": 24, "frameRate": 24, "duration": 2},
        "layers": [{"name": "P", "type": "footage", "source": "seq.png", "effect": {"fit": true}}]})");
    vfarm::JobRecord r = record();
    r.shot.composition = dir / "shot.json";
    r.shot.output = dir / "task_####.png";
    r.voxtera = VOXTERA_CLI_FILE;
    r.plugin = VOXTERA_PLUGIN_FILE;
    const RunResult info = runVoxtera({"--plugin", VOXTERA_PLUGIN_FILE, "info", "--json"});
    ASSERT_EQ(info.status, 0) << info.err;
    r.pluginVersion = nlohmann::json::parse(info.out).at("version").get<long>();
    r.cpusPerTask = 1;
    r.shot.pngCompression = 0;
    r.shot.background = "#102030";
    writeText(dir / "chunk.sh", vfarm::chunkScript(r));
    // The two variables stand in for what Slurm sets for an array task; index 0 picks the first
    // chunk. The path goes into the bash command unquoted, so the scratch folder's name must hold
    // no spaces.
    const std::string task = "SLURM_ARRAY_TASK_ID=0 SLURM_ARRAY_JOB_ID=7 bash " + dir / "chunk.sh";
    const vfarm::CommandResult run = vfarm::runCommand({"bash", "-c", task});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // The compression option is left out here: PNG is lossless, so the pixels must agree whatever
    // the level.
    const RunResult local = runVoxtera({"render", dir / "shot.json", "-o", dir / "local_####.png", "--frames", "0-1",
                                        "--background", "#102030"});
    ASSERT_EQ(local.status, 0) << local.err;
    for (int f = 0; f < 2; ++f) {
        char name[16];
        std::snprintf(name, sizeof name, "%04d.png", f);
        const vmedia::RgbaImage task = vmedia::loadImage(dir / (std::string("task_") + name));
        EXPECT_EQ(task.rgba, vmedia::loadImage(dir / (std::string("local_") + name)).rgba) << "frame " << f;
        struct stat st {};
        ASSERT_EQ(::stat((dir / (std::string("task_") + name)).c_str(), &st), 0);
        // Pixels cannot show the compression level, but size can: 32 * 24 * 4 = 3072 bytes is the
        // raw RGBA data, and a stored PNG adds filter bytes and headers to that.
        EXPECT_GT(st.st_size, 32 * 24 * 4) << "frame " << f << " written with --png-compression 0 (stored)";
    }
}

// job.json read back is the shot submitted: a record this version writes, and one
// written before the look, --set, --fit, --strict and the output options reached
// the farm (those read as the defaults), so a job of either resumes as it began.
TEST(FarmJobRecord, AJobFolderReadsBackAsTheShotItWasSubmittedWith) {
    ScratchDir dir;
    vfarm::JobRecord written = record();
    // saveRecord is given no path, so the record's folder must be the one loadRecord reads below.
    written.folder = dir.path;
    written.id = "7";
    written.shot.downsample = 2;
    written.shot.premultiplied = true;
    written.shot.pngCompression = 0;
    written.shot.crf = 30;
    written.shot.preset = "fast";
    written.shot.strict = true;
    written.shot.settings = "/shots/look.json";
    written.shot.sets = {"sphereSize=20"};
    written.shot.fit = true;
    written.video = "/farm/shot.mp4";
    written.rate = 25;
    vfarm::saveRecord(written);
    const vfarm::JobRecord saved = vfarm::loadRecord(dir.path);
    // Comparing the command lines rather than the fields checks what a resumed job would really
    // run; render and encode together cover both sets of options.
    EXPECT_EQ(renderWords(vfarm::chunkScript(saved)), renderWords(vfarm::chunkScript(written)));
    EXPECT_EQ(vfarm::encodeArgs(saved), vfarm::encodeArgs(written));

    ScratchDir older;
    writeText(older / "job.json", R"({"name": "shot", "id": "9", "composition": "/shots/a.json",
        "output": "/farm/f_####.png", "voxtera": "/opt/voxtera", "plugin": "/opt/Voxtera.so", "pluginVersion": 3,
        "downsample": 1, "premultiplied": false, "background": "#203040", "cpusPerTask": 2, "partition": "",
        "time": "", "sbatchArgs": [], "chunks": [{"index": 0, "range": "0-1", "frames": [0, 1]}],
        "submissions": [{"arrayJob": "9", "finisherJob": "10", "chunks": [0], "at": 1.5}]})");
    // The keys missing from this job.json must add no words, and neither do `downsample` 1 and
    // `premultiplied` false; the background and the two CPUs, as `--jobs 2`, still come through.
    EXPECT_EQ(renderWords(vfarm::chunkScript(vfarm::loadRecord(older.path))),
              (std::vector<std::string>{"render", "/shots/a.json", "-o", "/farm/f_####.png", "--frames", "FRAMES",
                                        "--jobs", "2", "--skip-existing", "--background", "#203040"}));
}

}  // namespace
