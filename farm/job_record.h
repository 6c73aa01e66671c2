// A farm job as its folder records it (job.json): what was submitted, how the
// frames are split into chunks, and every submission to the scheduler.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shot/shot_request.h"

namespace vfarm {

struct Chunk {
    int index = 0;            // the array task id
    std::vector<int> frames;  // in order
    std::string range;        // the same frames as --frames takes them: "A", "A-B" or "A-BxSTEP"
};

struct Submission {
    std::string arrayJob, finisherJob;
    std::vector<int> chunks;  // array task ids in this submission
    double at = 0;            // seconds since the epoch
};

struct JobRecord {
    std::string name;      // from the composition file's name
    std::string id;        // the first array job's id
    std::string folder;    // absolute
    // The shot as submitted: the composition, the look (absolute) and `output`,
    // where the frames go (absolute), with the render options every task takes;
    // the frames are the chunks', the plug-in the record's own.
    vshot::ShotRequest shot;
    std::string video;            // absolute; "" unless the output is a video (encoded by the finisher)
    double rate = 0;              // frames a second of the video
    std::string voxtera, plugin;  // absolute, as every node must find them
    long pluginVersion = 0;
    int cpusPerTask = 1;
    bool requeue = true;  // a task of a node that died runs again elsewhere
    std::string partition, timeLimit;
    std::vector<std::string> sbatchArgs;
    std::vector<Chunk> chunks;
    std::vector<Submission> submissions;
};

// Splits frames (a --frames selection, in order) into chunks of `size`.
std::vector<Chunk> splitIntoChunks(const std::vector<int>& frames, int size);
// "A", "A-B" or "A-BxSTEP" for evenly spaced frames.
std::string rangeText(const std::vector<int>& frames);

std::string recordPath(const std::string& folder);
void saveRecord(const JobRecord& record);
// FarmInputError naming the file and what is wrong.
JobRecord loadRecord(const std::string& folder);

// The folder of JOB: a job folder path, or the id of its first array job looked
// up through the scheduler; FarmInputError when neither.
std::string findJobFolder(const std::string& job);

// The last submission that holds chunk `index` (nullptr when none does).
const Submission* latestSubmissionOf(const JobRecord& record, int index);

}  // namespace vfarm
