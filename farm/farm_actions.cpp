/*
 * Carries out the farm commands: submit a shot as a Slurm array of chunks, show its status,
 * resubmit failed chunks, cancel it, and check and report the result. The job folder's record ties
 * them together: submitting writes it, resuming adds a submission to it, and the others only read
 * it. After submission, each action loads that record and has jobStatus work out the state of the
 * chunks. A finishing job follows the array; finishJob tests the frames, encodes a video if one
 * was asked for, and writes the reports.
 */
#include "farm/farm_actions.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>

#include "farm/command_run.h"
#include "farm/farm_error.h"
#include "farm/job_record.h"
#include "farm/job_scripts.h"
#include "farm/job_status.h"
#include "farm/record_check.h"
#include "farm/resume_lock.h"
#include "farm/slurm.h"
#include "media/atomic_file.h"
#include "media/image_io.h"
#include "media/output_folder.h"
#include "media/video_files.h"
#include "shot/frame_claim.h"
#include "shot/shot_command.h"
#include "shot/shot_plan.h"

namespace vfarm {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxCpusPerTask = 64;  // as many worker processes as `render --jobs` takes

// Seconds since the system clock's epoch, so a time stored in the record still means something to
// another process or node.
double now() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

// Works on the text of the path alone: the file need not exist and symbolic links are not
// resolved. "a/../b.json" becomes "b.json" under the current folder.
std::string absolute(const std::string& path) { return fs::absolute(path).lexically_normal().string(); }

// readlink writes no terminating zero, so the string is built from the count it returns.
std::string runningExecutable() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) throw FarmError("cannot tell where this voxtera is (/proc/self/exe)");
    return std::string(buffer, size_t(n));
}

// Letters, digits, '-' and '_' of the composition's name: safe in job and folder names.
std::string shotName(const std::string& composition) {
    // "shots/My shot.v2.json" has the stem "My shot.v2" and gives "My_shot_v2". The cast matters
    // because std::isalnum is undefined for negative char values, which bytes beyond ASCII can be.
    std::string name;
    for (char c : fs::path(composition).stem().string())
        name += (std::isalnum((unsigned char)c) || c == '-' || c == '_') ? c : '_';
    return name.empty() ? "shot" : name;
}

// Slurm reads '%' in file names as a pattern.
std::string slurmFileName(const std::string& path) {
    // A folder "50%" becomes "50%%". Callers escape only the path and append their own patterns,
    // such as %A and %j, afterwards; escaping the finished string would disable those.
    std::string out;
    for (char c : path) out += c == '%' ? std::string("%%") : std::string(1, c);
    return out;
}

bool isHold(const std::string& arg) { return arg == "--hold" || arg == "-H"; }

// `withHold`: keep a --hold of the user's (submit); a resume is meant to run.
std::vector<std::string> schedulingOptions(const JobRecord& r, bool withHold) {
    // Requeueing is stated either way, so the cluster's own default does not decide it.
    std::vector<std::string> o;
    if (!r.partition.empty()) o.push_back("--partition=" + r.partition);
    if (!r.timeLimit.empty()) o.push_back("--time=" + r.timeLimit);
    o.push_back(r.requeue ? "--requeue" : "--no-requeue");
    for (const std::string& a : r.sbatchArgs)
        if (withHold || !isHold(a)) o.push_back(a);
    return o;
}

std::string submitFinisher(const JobRecord& r, const std::vector<std::string>& after, bool withHold) {
    // With "afterany" the finisher runs once the listed jobs have ended, whether they succeeded or
    // not, so it can also report a shot with failed chunks. Jobs 120 and 131 give
    // "afterany:120:131".
    std::string dependency = "afterany";
    for (const std::string& id : after) dependency += ":" + id;
    std::vector<std::string> o{"--job-name=voxtera-" + r.name + "-finish", "--dependency=" + dependency,
                               "--cpus-per-task=1", "--chdir=" + r.folder,
                               "--output=" + slurmFileName(r.folder) + "/logs/finish-%j.log"};
    const std::vector<std::string> more = schedulingOptions(r, withHold);
    o.insert(o.end(), more.begin(), more.end());
    return submitBatch(o, finisherScript(r));
}

void writeText(const std::string& path, const std::string& text) {
    vmedia::writeFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Video outputs are encoded by `voxtera encode` from the frames the tasks write.
void requireEncode() {
    // `encode --help` would print the main help where there is no such subcommand.
    const CommandResult r = runCommand({runningExecutable(), "--help"});
    // Looks for a help line that begins with two spaces and the word "encode"; a mention in the
    // middle of a sentence does not match. The layout of the main help is therefore part of this
    // check.
    if (r.out.find("\n  encode ") == std::string::npos)
        throw FarmInputError("a video output needs `voxtera encode`, which this voxtera lacks; give a frame "
                             "pattern such as out/f_####.png");
}

// Chunks 0, 3 and 7 give "0,3,7", the form --array takes; resumeJob also uses it in its message.
std::string chunkList(const std::vector<int>& indices) {
    std::string text;
    for (int i : indices) text += (text.empty() ? "" : ",") + std::to_string(i);
    return text;
}

// Temporaries of the shot's frames that machines the scheduler takes as dead
// left: nothing of theirs is still writing (host tags as the files carry them).
void removeLeftOvers(const JobRecord& r, const vshot::OutputPattern& pattern) {
    std::set<std::string> dead;
    for (std::string node : deadNodes()) {
        // Brings the scheduler's node name into the form of the host tags in file names:
        // "node01.cluster" becomes "node01_cluster". Without this the two would not compare equal
        // and the files would stay.
        for (char& c : node)
            if (!std::isalnum((unsigned char)c) && c != '-') c = '_';
        dead.insert(node);
    }
    if (dead.empty()) return;
    std::map<std::string, std::set<std::string>> namesByFolder;
    for (const Chunk& c : r.chunks)
        for (int frame : c.frames) {
            const fs::path path(vshot::outputName(pattern, frame));
            // Names are grouped by folder so that each folder is handled in one call, and only for
            // this shot's own frames.
            namesByFolder[path.parent_path().string()].insert(path.filename().string());
        }
    for (const auto& [folder, names] : namesByFolder) vmedia::removeStaleTemporaries(folder, names, dead);
}

// What a record of the shot would hold, checked as a record is when read back.
void requireFarmInput(const SubmitOptions& o) {
    requireSchedulingOptions(o.sbatchArgs, o.partition, o.timeLimit);
    requireFarmPath("the composition", absolute(o.shot.composition));
    requireFarmPath("the output", absolute(o.shot.output));
    if (!o.shot.settings.empty()) requireFarmPath("the look", absolute(o.shot.settings));
}

// The shot as its record keeps it: paths absolute, as every node must find
// them; the frames are the chunks'.
vshot::ShotRequest recordedShot(const vshot::ShotRequest& submitted) {
    vshot::ShotRequest shot = submitted;
    shot.composition = absolute(submitted.composition);
    shot.output = absolute(submitted.output);
    if (!submitted.settings.empty()) shot.settings = absolute(submitted.settings);
    shot.frames.clear();
    return shot;
}

// Runs before the shot is planned, so a bad number or path is reported before any scheduler call.
void requireSubmitOptions(const SubmitOptions& o) {
    if (o.chunk < 1) throw FarmInputError("--chunk " + std::to_string(o.chunk) + ": a chunk holds 1 frame or more");
    if (o.cpusPerTask < 1 || o.cpusPerTask > kMaxCpusPerTask)
        throw FarmInputError("--cpus-per-task " + std::to_string(o.cpusPerTask) + ": use 1 to " +
                             std::to_string(kMaxCpusPerTask));
    requireFarmInput(o);
}

// The shot as `render` would plan it on one node, checked before anything is submitted.
struct FarmShot {
    bool video = false;      // the finisher encodes the frames the tasks write
    std::string farmFolder;  // .voxtera-farm beside the output, holding the job folders
    vshot::ShotPlan plan;
};

FarmShot planFarmShot(const std::string& pluginPath, const SubmitOptions& o) {
    FarmShot farm;
    farm.video = vmedia::isVideoOutput(o.shot.output);
    if (farm.video) requireEncode();
    farm.farmFolder = (fs::path(absolute(o.shot.output)).parent_path() / ".voxtera-farm").string();
    vshot::ShotRequest shot = o.shot;
    // The job folder is named after an id that does not exist yet, so a video is planned with a
    // provisional "-new" folder; submitJob sets the real frame pattern once the id is known.
    shot.output = farm.video ? farm.farmFolder + "/" + shotName(o.shot.composition) + "-new/frames/f_####.png"
                             : o.shot.output;
    shot.jobs = o.cpusPerTask;
    shot.pluginPath = pluginPath;
    farm.plan = vshot::planShot(shot);
    if (!farm.video) return farm;
    // Checked now because the encoder runs last: a bad value would otherwise show up only after
    // all frames were rendered.
    if (const std::string problem = vmedia::videoSettingsProblem({o.shot.crf, o.shot.preset}); !problem.empty())
        throw FarmInputError(problem);
    const std::vector<int>& frames = farm.plan.frames;
    // Only the first gap is looked at, which relies on the plan's frames being evenly spaced: 1,
    // 3, 5 has a gap of 2 and is refused, while a single frame passes.
    if (frames.size() > 1 && frames[1] - frames[0] != 1)
        throw FarmInputError("--frames " + o.shot.frames + ": a video output takes every frame of its range (A-B)");
    return farm;
}

// The record of a job not yet submitted: no id, folder or submission.
JobRecord newRecord(const SubmitOptions& o, const FarmShot& shot, const std::string& pluginPath, long pluginVersion) {
    // For a video, `video` keeps the final path, while shot.output still names the video too;
    // submitJob replaces it with the frame pattern before the record is saved.
    JobRecord r;
    r.name = shotName(o.shot.composition);
    r.shot = recordedShot(o.shot);
    if (shot.video) {
        r.video = r.shot.output;
        r.rate = shot.plan.file.frameRate;
    }
    r.voxtera = runningExecutable();
    r.plugin = absolute(pluginPath);
    r.pluginVersion = pluginVersion;
    r.cpusPerTask = o.cpusPerTask;
    r.requeue = o.requeue;
    r.partition = o.partition;
    r.timeLimit = o.timeLimit;
    r.sbatchArgs = o.sbatchArgs;
    r.chunks = splitIntoChunks(shot.plan.frames, o.chunk);
    return r;
}

// Submits the array held until its folder exists, the folder being named after
// the job's id; sets the record's id and folder. The chunk script it runs.
std::string submitHeldArray(JobRecord& r, const std::string& farmFolder) {
    // Three chunks give --array=0-2; there must be at least one, as size() - 1 would wrap. The
    // hold keeps tasks from starting before the logs folder exists, which Slurm does not create
    // itself. Appending lets a requeued task add to its log instead of overwriting it.
    std::vector<std::string> options{"--job-name=voxtera-" + r.name,
                                     "--array=0-" + std::to_string(r.chunks.size() - 1),
                                     "--cpus-per-task=" + std::to_string(r.cpusPerTask), "--hold",
                                     "--chdir=" + farmFolder, "--open-mode=append",
                                     "--output=" + slurmFileName(farmFolder) + "/" + r.name + "-%A/logs/chunk-%a-%A.log"};
    const std::vector<std::string> more = schedulingOptions(r, true);
    options.insert(options.end(), more.begin(), more.end());
    // The script is made while the folder is only this prefix and the id is empty, because
    // submitting the script is what yields the id. With id 4711 the folder ends in "-4711", the
    // same name Slurm makes from "-%A" in the log path.
    r.folder = farmFolder + "/" + r.name + "-";  // the id follows
    const std::string script = chunkScript(r);
    r.id = submitBatch(options, script);
    r.folder += r.id;
    return script;
}

// Writes the job folder, submits the finisher and releases the array; a job the
// user holds (--sbatch-arg=--hold) stays held for `scontrol release`. Whatever
// fails, nothing stays queued.
void startJob(JobRecord& r, const std::string& script, bool userHold) {
    try {
        fs::create_directories(r.folder + "/logs");
        writeText(r.folder + "/chunk.sh", script);
        writeText(r.folder + "/finish.sh", finisherScript(r));
        Submission s;
        s.arrayJob = r.id;
        for (const Chunk& c : r.chunks) s.chunks.push_back(c.index);
        s.at = now();
        r.submissions.push_back(s);
        // Saved before the finisher is submitted, so the array is on record even if the next step
        // fails; the second save adds the finisher's id. The array is released last, when folder,
        // scripts and record are all in place.
        saveRecord(r);
        r.submissions.back().finisherJob = submitFinisher(r, {r.id}, true);
        saveRecord(r);
        if (!userHold) releaseJob(r.id);
    } catch (...) {
        runCommand({"scancel", r.id});
        // The failure may have come before the submission was recorded or before the finisher had
        // an id, so both are tested. The original exception is then passed on.
        if (!r.submissions.empty() && !r.submissions.back().finisherJob.empty())
            runCommand({"scancel", r.submissions.back().finisherJob});
        throw;
    }
}

}  // namespace

int submitJob(const std::string& pluginPath, long pluginVersion, const SubmitOptions& o, std::ostream& out) {
    requireSubmitOptions(o);
    const FarmShot shot = planFarmShot(pluginPath, o);  // nothing is submitted for a bad shot
    JobRecord r = newRecord(o, shot, pluginPath, pluginVersion);
    std::error_code ec;
    // The error code form lets a folder that cannot be made be reported as bad input instead of a
    // filesystem exception.
    fs::create_directories(shot.farmFolder, ec);
    if (ec) throw FarmInputError("cannot make the job folder's parent " + shot.farmFolder + ": " + ec.message());
    const bool userHold = std::any_of(o.sbatchArgs.begin(), o.sbatchArgs.end(), isHold);
    const std::string script = submitHeldArray(r, shot.farmFolder);
    // Must come after submitHeldArray, which completes the folder name, and before startJob, which
    // writes the finisher's script and the record from this value.
    if (!r.video.empty()) r.shot.output = r.folder + "/frames/f_####.png";
    startJob(r, script, userHold);
    out << "submitted job " << r.id << ": " << shot.plan.frames.size() << " frames in " << r.chunks.size()
        << " chunks of up to " << o.chunk << ", then the finishing job " << r.submissions.back().finisherJob << "\n"
        << "job folder: " << r.folder << "\n"
        << "follow it:  voxtera farm status " << r.id << "   (squeue -j " << r.id << ","
        << r.submissions.back().finisherJob << ")\n";
    if (userHold)
        out << "held (--hold): start it with scontrol release " << r.id << "," << r.submissions.back().finisherJob
            << "\n";
    return 0;
}

// Changes nothing and returns 0 whatever state the job is in, failed chunks included; the state is
// in the text or JSON.
int showStatus(const std::string& job, bool json, std::ostream& out) {
    const JobRecord r = loadRecord(findJobFolder(job));
    const JobStatus st = jobStatus(r);
    if (json) out << statusJson(r, st).dump(2) << "\n";
    else out << statusText(r, st);
    return 0;
}

int resumeJob(const std::string& job, std::ostream& out) {
    const std::string folder = findJobFolder(job);
    // Taken before the record is read and kept until the function returns, because the record is
    // read, extended and saved back; a second resume in between could submit the same chunks again
    // or lose a submission.
    const ResumeLock lock(folder);
    JobRecord r = loadRecord(folder);
    const JobStatus st = jobStatus(r);
    std::vector<int> again;
    std::set<std::string> stillQueued;
    for (const ChunkStatus& c : st.chunks) {
        if (c.state == ChunkState::Failed) again.push_back(c.index);
        // Keeps the array's id from a task id: "4711_3" gives "4711". The new finisher has to wait
        // for these jobs too, or it would report their frames as missing.
        if (c.state == ChunkState::Pending || c.state == ChunkState::Running)
            stillQueued.insert(c.task.substr(0, c.task.find('_')));
    }
    if (again.empty()) {
        if (!stillQueued.empty())
            out << "nothing to resume: " << st.pending + st.running << " chunks are still pending or running\n";
        else
            out << "nothing to resume: all " << st.framesTotal << " frames are written\n";
        return 0;
    }
    // As at submission: a shot that no longer checks out is not resubmitted.
    vshot::ShotRequest shot = taskRequest(r);
    // The check is made for the shot as a whole: the recorded output, no choice of frames, and no
    // skipping of existing ones.
    shot.output = r.shot.output;
    shot.frames.clear();
    shot.skipExisting = false;
    shot.pluginPath = r.plugin;
    // The returned plan is not used; the call is made for the exception it throws when the shot
    // cannot be rendered.
    vshot::planShot(shot);

    // Chunks keep their numbers, so failed chunks 2 and 5 give --array=2,5 and logs carry the old
    // chunk number with the new array's id. No hold is needed, as the folder is already there.
    std::vector<std::string> options{"--job-name=voxtera-" + r.name, "--array=" + chunkList(again),
                                     "--cpus-per-task=" + std::to_string(r.cpusPerTask), "--chdir=" + r.folder,
                                     "--open-mode=append", "--output=" + slurmFileName(r.folder) + "/logs/chunk-%a-%A.log"};
    const std::vector<std::string> more = schedulingOptions(r, false);
    options.insert(options.end(), more.begin(), more.end());
    Submission s;
    // Uses the script stored at submission. The folder is passed as an argument because its name
    // ends in the first array's id, not in this one's.
    s.arrayJob = submitBatchFile(options, r.folder + "/chunk.sh", {r.folder});
    s.chunks = again;
    s.at = now();
    std::vector<std::string> after{s.arrayJob};
    after.insert(after.end(), stillQueued.begin(), stillQueued.end());
    r.submissions.push_back(s);
    try {
        r.submissions.back().finisherJob = submitFinisher(r, after, false);
    } catch (...) {
        // The new array is already queued and is left to run, unlike in startJob. Saving the
        // submission without a finisher keeps it known to status and cancel.
        saveRecord(r);
        throw;
    }
    saveRecord(r);
    std::vector<int> frames;
    for (const ChunkStatus& c : st.chunks)
        if (c.state == ChunkState::Failed) frames.insert(frames.end(), c.missing.begin(), c.missing.end());
    out << "resubmitted chunks " << chunkList(again) << " (frames " << framesText(frames) << ") as job " << s.arrayJob
        << ", then the finishing job " << r.submissions.back().finisherJob << "\n"
        << "follow it:  voxtera farm status " << r.id << "\n";
    return 0;
}

int cancelJob(const std::string& job, std::ostream& out) {
    const JobRecord r = loadRecord(findJobFolder(job));
    std::vector<std::string> jobs;
    for (const Submission& s : r.submissions) {
        jobs.push_back(s.arrayJob);
        // A submission whose finisher could not be queued has an empty id here.
        if (!s.finisherJob.empty()) jobs.push_back(s.finisherJob);
    }
    const std::map<std::string, TaskState> queued = queuedTasks(jobs);
    std::set<std::string> live;
    // Several queued tasks of one array reduce to a single id: "4711_0" and "4711_3" both give
    // "4711", so the whole array is cancelled at once.
    for (const auto& entry : queued) live.insert(entry.first.substr(0, entry.first.find('_')));
    // Counted before the cancellation, so a frame finished in the meantime is missing from the
    // number printed.
    const JobStatus before = jobStatus(r);
    if (live.empty()) {
        out << "nothing to cancel: job " << r.id << " has no pending or running task; " << before.framesWritten
            << " of " << before.framesTotal << " frames are written\n";
        return 0;
    }
    cancelJobs(std::vector<std::string>(live.begin(), live.end()));
    std::string ids;
    for (const std::string& id : live) ids += (ids.empty() ? "" : ", ") + id;
    out << "cancelled " << ids << "; the " << before.framesWritten << " of " << before.framesTotal
        << " frames written stay in " << fs::path(r.shot.output).parent_path().string() << "\n"
        << "resume later: voxtera farm resume " << r.id << "\n";
    return 0;
}

// Looks at the frame files themselves instead of relying on the status: each frame is good,
// missing or undecodable. With 100 frames, 2 missing and 1 undecodable, 97 are good and the shot
// is incomplete. The chunk status only adds the reasons to the reports.
int finishJob(const std::string& folder, std::ostream& out) {
    const JobRecord r = loadRecord(folder);
    const JobStatus st = jobStatus(r);
    nlohmann::json undecodable = nlohmann::json::array();
    std::vector<int> missing;
    int good = 0;
    std::string failures;
    vshot::OutputPattern pattern;
    std::string error;  // the pattern was checked at submission
    vshot::parseOutputPattern(r.shot.output, pattern, error);
    removeLeftOvers(r, pattern);
    for (const Chunk& c : r.chunks)
        for (int frame : c.frames) {
            const std::string path = vshot::outputName(pattern, frame);
            if (::access(path.c_str(), F_OK) != 0) {
                missing.push_back(frame);
                continue;
            }
            vshot::FrameClaim::removeUnheld(path);
            try {
                // The image is thrown away; loading it proves that it decodes. An exception marks
                // this one frame and the loop goes on, so a single run reports all bad frames.
                vmedia::loadImage(path);
                ++good;
            } catch (const std::exception& e) {
                undecodable.push_back({{"frame", frame}, {"message", e.what()}});
                failures += "  frame " + std::to_string(frame) + " does not decode: " + e.what() + "\n";
            }
        }
    const bool complete = missing.empty() && undecodable.empty();
    nlohmann::json report = statusJson(r, st);
    // The status serves as the base of the report, without these three members; erasing one that
    // is absent does nothing.
    report.erase("report");
    report.erase("finisher");
    report.erase("remainingSeconds");
    report["complete"] = complete;
    report["framesGood"] = good;
    report["missing"] = missing;
    report["undecodable"] = undecodable;
    report["finishedAt"] = now();
    std::string videoText;
    // Stays null for a shot without a video, so the member is there in either case.
    report["video"] = nullptr;
    if (!r.video.empty()) {
        nlohmann::json v = {{"path", r.video}, {"written", false}, {"message", nullptr}};
        if (complete) {
            std::vector<std::string> encode = encodeArgs(r);
            // encodeArgs gives only the arguments; the program is the executable recorded at
            // submission.
            encode.insert(encode.begin(), r.voxtera);
            const CommandResult e = runCommand(encode);
            v["written"] = e.status == 0;
            // The encoder's error output is preferred, with its standard output as the fallback
            // when that is empty. A failed encode does not throw, so the reports are still
            // written.
            if (e.status != 0) v["message"] = e.err.empty() ? e.out : e.err;
            videoText = e.status == 0 ? "video written: " + r.video + "\n"
                                      : "video not written: " + r.video + ": " + (e.err.empty() ? e.out : e.err);
        } else {
            v["message"] = "frames are missing";
            videoText = "video not encoded: frames are missing\n";
        }
        report["video"] = v;
    }
    writeText(r.folder + "/report.json", report.dump(2) + "\n");

    std::string text = complete ? "shot " + r.name + " (job " + r.id + ") complete: all " +
                                      std::to_string(st.framesTotal) + " frames written and decode\n"
                                : "shot " + r.name + " (job " + r.id + ") incomplete: " + std::to_string(good) +
                                      " of " + std::to_string(st.framesTotal) + " frames good\n";
    if (!missing.empty()) text += "missing frames: " + framesText(missing) + "\n";
    text += requeuedText(st);
    text += failures;
    for (const ChunkStatus& c : st.chunks) {
        // Frame failures are listed for each chunk, even one that did not end as failed; the
        // chunk's general messages below appear only when it did.
        for (const auto& [frame, message] : c.frameFailures)
            text += "  frame " + std::to_string(frame) + " (chunk " + std::to_string(c.index) + "): " + message + "\n";
        if (c.state == ChunkState::Failed && c.schedulerState == "NODE_FAIL")
            text += "  chunk " + std::to_string(c.index) + ": its node " + (c.node.empty() ? "?" : c.node) +
                    " stopped answering the scheduler (NODE_FAIL); frames " + framesText(c.missing) + " missing\n";
        if (c.state == ChunkState::Failed)
            for (const std::string& m : c.messages) text += "  chunk " + std::to_string(c.index) + ": " + m + "\n";
    }
    text += videoText;
    writeText(r.folder + "/report.txt", text);
    out << text;
    // The test for an empty path must come first: without a video the member is null, has no
    // "written", and would make a complete shot count as failed.
    const bool videoOk = r.video.empty() || report["video"]["written"] == true;
    // Complete frames with a failed encode still give 1, so the exit status covers the video as
    // well.
    return complete && videoOk ? 0 : 1;
}

}  // namespace vfarm
