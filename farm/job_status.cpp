/*
 * Works out how a farm job stands by combining three sources: the frames on disk, the scheduler's
 * word on the tasks, and the task logs. jobStatus goes through the chunks first, filling the
 * totals and the latest write time, and only then estimates times and judges the finisher, which
 * need those results or the scheduler's answers gathered so far. The scheduler's queue is asked
 * once for all submissions, its list of ended tasks only when a chunk or finisher left the queue
 * without its result. The outcome is then turned into JSON or text, both of which expect the
 * status and the record it was made from.
 */
#include "farm/job_status.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <regex>

#include "shot/output_pattern.h"
#include "shot/duration_text.h"
#include "farm/slurm.h"

namespace vfarm {

using nlohmann::json;

namespace {

// Seconds since the epoch, the unit of Submission::at and of the file times, so the three can be
// compared and subtracted.
double now() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

// Doubles as the test for whether a file exists: any failure of stat, not just a missing file,
// counts as absent. `mtime` is left as it was in that case.
bool fileTime(const std::string& path, double& mtime) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    mtime = double(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec * 1e-9;
    return true;
}

// The parse result and its error text are not looked at, so the record's output must already be a
// valid pattern when it gets here.
std::string frameFile(const JobRecord& r, int frame) {
    vshot::OutputPattern pattern;
    std::string error;
    vshot::parseOutputPattern(r.shot.output, pattern, error);
    return vshot::outputName(pattern, frame);
}

// What the task log says went wrong: failed frames, and the errors of voxtera
// and of the scheduler's step (a cancelled or timed-out task).
void readTaskLog(ChunkStatus& c) {
    // A log that does not exist, or an empty path, simply yields no lines and leaves the lists
    // empty.
    std::ifstream in(c.log);
    static const std::regex frameFailed(R"(^voxtera: frame (\d+) failed: (.*)$)");
    static const std::regex summary(R"(^voxtera: (\d+ of \d+ frames failed|\d+ frames (exist|written)))");
    static const std::regex started(R"(^voxtera farm: chunk \d+ \(frames [^)]*\) on (\S+) from )");
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
        // The order of the tests matters: start lines and frame failures also begin with "voxtera"
        // and would otherwise reach the general branch below. Each start line, printed by
        // chunkScript, adds a host, so two of them in one log mean the task was started twice.
        if (std::regex_search(line, m, started)) {
            c.runs.push_back(m[1]);
        } else if (std::regex_search(line, m, frameFailed)) {
            c.frameFailures.emplace_back(std::stoi(m[1]), m[2]);
        } else if ((line.rfind("voxtera", 0) == 0 && !std::regex_search(line, summary) &&
                    line.rfind("voxtera farm: chunk ", 0) != 0) ||
                   line.find("slurmstepd: error:") != std::string::npos) {
            // Summary lines are left out, as they only count frames. The slurmstepd text is
            // searched for anywhere in the line, the voxtera prefix only at its start.
            c.messages.push_back(line);
        }
    }
}

}  // namespace

// Chunks started once are skipped, so the text is empty when nothing was started again. Two starts
// read "on n1, then n2", in the order of the log.
std::string requeuedText(const JobStatus& st) {
    std::string t;
    for (const ChunkStatus& c : st.chunks) {
        if (c.runs.size() < 2) continue;
        std::string hosts;
        for (size_t i = 0; i < c.runs.size(); ++i) hosts += (i == 0 ? "" : ", then ") + c.runs[i];
        t += "chunk " + std::to_string(c.index) + " (frames " + c.range + ") started " +
             std::to_string(c.runs.size()) + " times (requeued after its node died or it was taken off): on " +
             hosts + "\n";
    }
    return t;
}

const char* stateName(ChunkState state) {
    switch (state) {
        case ChunkState::Pending: return "pending";
        case ChunkState::Running: return "running";
        case ChunkState::Done: return "done";
        case ChunkState::Failed: return "failed";
    }
    return "?";
}

// Takes a copy because it sorts. {7, 3, 4, 5} becomes "3-5, 7"; only neighbours one apart are
// joined, so 2, 4, 6 stays "2, 4, 6".
std::string framesText(std::vector<int> numbers) {
    std::sort(numbers.begin(), numbers.end());
    std::string text;
    for (size_t i = 0; i < numbers.size();) {
        size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
        text += (text.empty() ? "" : ", ") + std::to_string(numbers[i]) + (j > i ? "-" + std::to_string(numbers[j]) : "");
        i = j + 1;
    }
    return text;
}

// Goes by the presence of the file alone, without opening it, and asks no scheduler: frames that a
// running task has yet to write are listed too.
std::vector<int> missingFrames(const JobRecord& r) {
    std::vector<int> missing;
    double t = 0;
    for (const Chunk& c : r.chunks)
        for (int f : c.frames)
            if (!fileTime(frameFile(r, f), t)) missing.push_back(f);
    return missing;
}

namespace {

// What the scheduler knows of the job's tasks: squeue's list at once, sacct's
// only once a task has ended unfinished (it is the slow one).
struct TaskStates {
    std::vector<std::string> jobs;
    std::map<std::string, TaskState> queued;
    // Optional rather than an empty map, so that an answer without any tasks is also remembered
    // and not asked for again.
    std::optional<std::map<std::string, TaskState>> ended;

    // The reference leads into this object and is valid as long as it lives.
    const std::map<std::string, TaskState>& endedOnes() {
        if (!ended) ended = endedTasks(jobs);
        return *ended;
    }
};

TaskStates taskStatesOf(const JobRecord& r) {
    TaskStates tasks;
    for (const Submission& s : r.submissions) {
        tasks.jobs.push_back(s.arrayJob);
        if (!s.finisherJob.empty()) tasks.jobs.push_back(s.finisherJob);
    }
    tasks.queued = queuedTasks(tasks.jobs);
    return tasks;
}

// The chunk's task, log and frames not on disk; counts the written ones.
ChunkStatus chunkOnDisk(const JobRecord& r, const Chunk& chunk, JobStatus& st, double& lastWrite) {
    ChunkStatus c;
    c.index = chunk.index;
    c.range = chunk.range;
    if (const Submission* s = latestSubmissionOf(r, chunk.index)) {
        // Written as array job, underscore, chunk index, such as "1234_7", the key looked up in
        // the scheduler's lists. A chunk in no submission keeps an empty task and log.
        c.task = s->arrayJob + "_" + std::to_string(chunk.index);
        c.log = r.folder + "/logs/chunk-" + std::to_string(chunk.index) + "-" + s->arrayJob + ".log";
    }
    for (int f : chunk.frames) {
        double t = 0;
        if (fileTime(frameFile(r, f), t)) {
            ++st.framesWritten;
            // Carried from chunk to chunk by the caller, so it ends as the newest frame of the
            // whole job.
            lastWrite = std::max(lastWrite, t);
        } else {
            c.missing.push_back(f);
        }
    }
    st.framesTotal += int(chunk.frames.size());
    return c;
}

// Queued, all frames written, or ended with frames missing; and what its log
// says, where that still matters.
void decideChunkState(ChunkStatus& c, TaskStates& tasks) {
    // The queue is asked before the disk counts: a task still queued is not done even if its
    // frames are all there, nor failed because some are absent.
    const auto live = tasks.queued.find(c.task);
    if (live != tasks.queued.end()) {
        c.schedulerState = live->second.state;
        c.node = live->second.node;
        // Any state but PENDING counts as running, which includes a task that is just completing.
        c.state = c.schedulerState == "PENDING" ? ChunkState::Pending : ChunkState::Running;
        // Frames of a live task are not written yet rather than lost, so they are not reported as
        // missing.
        c.missing.clear();
    } else if (c.missing.empty()) {
        c.state = ChunkState::Done;
    } else {
        c.state = ChunkState::Failed;
        const auto& ended = tasks.endedOnes();
        const auto e = ended.find(c.task);
        // A task unknown here too leaves state and node empty; the JSON then shows null and the
        // text leaves them out.
        if (e != ended.end()) {
            c.schedulerState = e->second.state;
            c.node = e->second.node;
        }
    }
    // A pending chunk's log is not read, so one waiting to start again shows no earlier runs until
    // it is running.
    if (c.state != ChunkState::Pending) readTaskLog(c);
    // Errors in the log may come from an earlier start and no longer matter here. `runs` is kept,
    // because requeuedText tells of repeated starts for these chunks as well.
    if (c.state == ChunkState::Done || c.state == ChunkState::Running) {
        c.messages.clear();
        c.frameFailures.clear();
    }
}

void countChunk(JobStatus& st, ChunkState state) {
    switch (state) {
        case ChunkState::Pending: ++st.pending; break;
        case ChunkState::Running: ++st.running; break;
        case ChunkState::Done: ++st.done; break;
        case ChunkState::Failed: ++st.failed; break;
    }
}

// Needs the counts of all chunks. Assumes the pace so far goes on: 40 of 100 frames after 200
// seconds leave 60 * 200 / 40 = 300 seconds.
void estimateTimes(const JobRecord& r, JobStatus& st, double lastWrite) {
    const double start = r.submissions.empty() ? now() : r.submissions.front().at;
    const bool active = st.pending + st.running > 0;
    // The clock stops at the last written frame once nothing is queued, and runs on if no frame
    // exists. Frames written before the first submission would give a negative time, hence the
    // floor of zero.
    st.elapsedSeconds = std::max(0.0, (active || lastWrite == 0 ? now() : lastWrite) - start);
    // Without a written frame there is no pace to go by and the division would be by zero, so the
    // remaining time stays unset.
    if (active && st.framesWritten > 0)
        st.remainingSeconds = (st.framesTotal - st.framesWritten) * st.elapsedSeconds / st.framesWritten;
}

// Only the last submission's finisher counts. A report older than that submission was left by an
// earlier one and does not make this finisher "done".
void decideFinisherState(const JobRecord& r, TaskStates& tasks, JobStatus& st) {
    if (r.submissions.empty() || r.submissions.back().finisherJob.empty()) return;
    const std::string finisher = r.submissions.back().finisherJob;
    const auto f = tasks.queued.find(finisher);
    double reportTime = 0;
    if (f != tasks.queued.end()) {
        st.finisherState = f->second.state == "PENDING" ? "pending" : "running";
    } else if (fileTime(r.folder + "/report.json", reportTime) && reportTime >= r.submissions.back().at) {
        st.finisherState = "done";
    } else {
        const auto& ended = tasks.endedOnes();
        const auto e = ended.find(finisher);
        // Set before the state is added, so the text stands even when the scheduler no longer
        // knows the job.
        st.finisherState = "ended without a report";
        if (e != ended.end()) st.finisherState += " (" + e->second.state + ")";
    }
}

}  // namespace

JobStatus jobStatus(const JobRecord& r) {
    TaskStates tasks = taskStatesOf(r);
    JobStatus st;
    double lastWrite = 0;
    for (const Chunk& chunk : r.chunks) {
        ChunkStatus c = chunkOnDisk(r, chunk, st, lastWrite);
        decideChunkState(c, tasks);
        countChunk(st, c.state);
        st.chunks.push_back(std::move(c));
    }
    estimateTimes(r, st, lastWrite);
    decideFinisherState(r, tasks, st);
    return st;
}

json statusJson(const JobRecord& r, const JobStatus& st) {
    json chunks = json::array();
    for (const ChunkStatus& c : st.chunks) {
        json failures = json::array();
        for (const auto& [frame, message] : c.frameFailures) failures.push_back({{"frame", frame}, {"message", message}});
        chunks.push_back({{"index", c.index},
                          {"frames", c.range},
                          {"state", stateName(c.state)},
                          {"schedulerState", c.schedulerState.empty() ? json(nullptr) : json(c.schedulerState)},
                          {"task", c.task},
                          {"node", c.node.empty() ? json(nullptr) : json(c.node)},
                          {"missing", c.missing},
                          {"failures", failures},
                          {"messages", c.messages},
                          {"runs", c.runs},
                          {"log", c.log}});
    }
    json report = nullptr;
    std::ifstream in(r.folder + "/report.json");
    // The last argument turns exceptions off: a report that does not parse gives a discarded
    // value, written as null below, the same as no report at all.
    if (in) report = json::parse(in, nullptr, false);
    return {{"job", r.id},
            {"name", r.name},
            {"folder", r.folder},
            {"output", r.shot.output},
            {"chunks", {{"total", st.chunks.size()}, {"pending", st.pending}, {"running", st.running}, {"done", st.done},
                        {"failed", st.failed}}},
            {"frames", {{"written", st.framesWritten}, {"total", st.framesTotal}}},
            {"elapsedSeconds", st.elapsedSeconds},
            {"remainingSeconds", st.remainingSeconds ? json(*st.remainingSeconds) : json(nullptr)},
            {"finisher", st.finisherState.empty() ? json(nullptr) : json(st.finisherState)},
            {"chunkList", chunks},
            {"report", report.is_discarded() ? json(nullptr) : report}};
}

std::string statusText(const JobRecord& r, const JobStatus& st) {
    std::string t = "job " + r.id + " (" + r.name + "), folder " + r.folder + "\n";
    t += "chunks: " + std::to_string(st.done) + " of " + std::to_string(st.chunks.size()) + " done, " +
         std::to_string(st.running) + " running, " + std::to_string(st.pending) + " pending, " +
         std::to_string(st.failed) + " failed\n";
    t += "frames: " + std::to_string(st.framesWritten) + " of " + std::to_string(st.framesTotal) + " written\n";
    t += "elapsed " + vshot::durationText(st.elapsedSeconds);
    if (st.remainingSeconds) t += ", about " + vshot::durationText(*st.remainingSeconds) + " left";
    t += "\n";
    if (!st.finisherState.empty()) {
        // A finisher state is set only when the record has a submission, which is why back() needs
        // no check here. That holds only if `st` was made from this record.
        t += "finishing job " + r.submissions.back().finisherJob + ": " + st.finisherState;
        if (st.finisherState == "done") t += ", report in " + r.folder + "/report.txt";
        t += "\n";
    }
    t += requeuedText(st);
    for (const ChunkStatus& c : st.chunks) {
        if (c.state != ChunkState::Failed) continue;
        t += "chunk " + std::to_string(c.index) + " (frames " + c.range + ", task " + c.task + ") failed" +
             (c.schedulerState.empty() ? "" : " (" + c.schedulerState + ")") +
             (c.node.empty() ? "" : " on " + c.node) + ": frames " + framesText(c.missing) + " missing\n";
        if (c.schedulerState == "NODE_FAIL")
            t += "  the node " + (c.node.empty() ? std::string("it ran on") : c.node) +
                 " stopped answering the scheduler while the task ran\n";
        for (const auto& [frame, message] : c.frameFailures)
            t += "  frame " + std::to_string(frame) + ": " + message + "\n";
        for (const std::string& m : c.messages) t += "  " + m + "\n";
        double logTime = 0;
        // The log is the one of the chunk's latest submission; when it is absent, the task is
        // taken not to have started.
        t += fileTime(c.log, logTime) ? "  log: " + c.log + "\n" : "  (the task never started)\n";
    }
    if (st.failed > 0) t += "resume the missing frames: voxtera farm resume " + r.id + "\n";
    return t;
}

}  // namespace vfarm
