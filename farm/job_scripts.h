// The batch scripts of a farm job. Every value from the user is quoted, so the
// shell takes it as one word; the chunk is chosen by the array task id.
#pragma once

#include <string>
#include <vector>

#include "farm/job_record.h"
#include "shot/shot_request.h"

namespace vfarm {

// What every array task renders: the job's shot with --skip-existing and
// --jobs = its CPUs; the chunk's frames are the script's "$frames", and the
// output of a video's frames "$output" (a folder known only when it runs).
vshot::ShotRequest taskRequest(const JobRecord& record);

// Array task K renders chunk K: checks the plug-in's version, then `voxtera
// render` of taskRequest(record). The frames of a video
// output go to FOLDER/frames (FOLDER: the script's argument, or the folder named
// after the array job).
std::string chunkScript(const JobRecord& record);
// The finisher's `voxtera encode` of a video's frames (after the program).
std::vector<std::string> encodeArgs(const JobRecord& record);
// Runs `voxtera farm finish FOLDER`.
std::string finisherScript(const JobRecord& record);

}  // namespace vfarm
