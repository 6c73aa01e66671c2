// The scheduler's client tools (sbatch, squeue, sacct, scontrol, scancel), each
// run with an argument vector.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vfarm {

struct TaskState {
    std::string state;     // RUNNING, PENDING, COMPLETED, FAILED, CANCELLED, TIMEOUT, ...
    std::string exitCode;  // "0:0" as the scheduler gives it; "" when unknown
    std::string node;      // where it runs or ran, "" before it started
};

// The nodes the scheduler takes as dead (down, or not responding).
std::vector<std::string> deadNodes();

// Submits `script` (given on standard input) with `options`; returns the job id.
// FarmError with sbatch's own message when it refuses.
std::string submitBatch(const std::vector<std::string>& options, const std::string& script);
// The same for a script file, given `arguments`.
std::string submitBatchFile(const std::vector<std::string>& options, const std::string& scriptFile,
                            const std::vector<std::string>& arguments);

// Array tasks ("JOB_K") and plain jobs ("JOB") the scheduler still holds as
// pending or running; pending array tasks not yet split are listed one by one.
std::map<std::string, TaskState> queuedTasks(const std::vector<std::string>& jobs);

// How the tasks of the jobs ended, from accounting (sacct) or, where it is
// disabled, from the controller's memory of recent jobs (scontrol).
std::map<std::string, TaskState> endedTasks(const std::vector<std::string>& jobs);

// The job's working folder, "" when the scheduler no longer knows the job.
std::string jobWorkDir(const std::string& job);

void releaseJob(const std::string& job);
// FarmError with scancel's message.
void cancelJobs(const std::vector<std::string>& jobs);

}  // namespace vfarm
