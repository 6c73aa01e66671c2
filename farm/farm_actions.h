// `voxtera farm ...`: a shot rendered as a Slurm job array, followed, resumed
// and cancelled through its job folder beside the output.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "shot/shot_request.h"

namespace vfarm {

struct SubmitOptions {
    // The shot as `render` takes it (composition, output, frames and every render
    // option); each task renders its chunk of it with --jobs = cpusPerTask.
    vshot::ShotRequest shot;
    int chunk = 10;
    int cpusPerTask = 1;
    bool requeue = true;
    std::string partition, timeLimit;
    std::vector<std::string> sbatchArgs;
};

// Each returns the exit status; FarmInputError / FarmError (and the shot
// library's errors for a bad shot) otherwise.
// `pluginVersion`: the plug-in's version word, which every task checks.
int submitJob(const std::string& pluginPath, long pluginVersion, const SubmitOptions& options, std::ostream& out);
int showStatus(const std::string& job, bool json, std::ostream& out);
int resumeJob(const std::string& job, std::ostream& out);
int cancelJob(const std::string& job, std::ostream& out);
// Run by the finishing job: every frame must exist and decode; writes report.json and report.txt.
int finishJob(const std::string& folder, std::ostream& out);

}  // namespace vfarm
