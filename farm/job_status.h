// Where a farm job stands: each chunk from the scheduler (pending, running) and
// from the output folder (done when all its frames are written, failed when its
// task ended without them), with the failures its task log names.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "farm/job_record.h"

namespace vfarm {

enum class ChunkState { Pending, Running, Done, Failed };
const char* stateName(ChunkState state);

struct ChunkStatus {
    int index = 0;
    std::string range;
    ChunkState state = ChunkState::Pending;
    std::string schedulerState;  // the task's state as the scheduler gives it, "" when unknown
    std::string task;            // "JOB_K"
    std::string node;            // where its task runs or ran, "" when unknown
    std::vector<int> missing;    // frames not written (once the task has ended)
    std::vector<std::pair<int, std::string>> frameFailures;  // from the task log
    std::vector<std::string> messages;                       // other errors in the task log
    std::vector<std::string> runs;  // the hosts its task started on, in order (a requeued task: more than one)
    std::string log;
};

struct JobStatus {
    std::vector<ChunkStatus> chunks;
    int pending = 0, running = 0, done = 0, failed = 0;
    int framesWritten = 0, framesTotal = 0;
    double elapsedSeconds = 0;
    std::optional<double> remainingSeconds;
    std::string finisherState;  // "pending", "running", "done", or "" before any finisher
};

JobStatus jobStatus(const JobRecord& record);

std::vector<int> missingFrames(const JobRecord& record);
// "1-3, 7" for frame lists.
std::string framesText(std::vector<int> frames);

nlohmann::json statusJson(const JobRecord& record, const JobStatus& status);
std::string statusText(const JobRecord& record, const JobStatus& status);
// A line for each chunk whose task started more than once, naming the hosts.
std::string requeuedText(const JobStatus& status);

}  // namespace vfarm
