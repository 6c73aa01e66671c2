// The batch scripts of a farm job. Every value from the user is quoted, so the
// shell takes it as one word; the chunk is chosen by the array task id.
#pragma once

#include <string>

#include "farm/job_record.h"

namespace vfarm {

// Array task K renders chunk K: checks the plug-in's version, then `voxtera
// render ... --frames RANGE --skip-existing --jobs C`. The frames of a video
// output go to FOLDER/frames (FOLDER: the script's argument, or the folder named
// after the array job).
std::string chunkScript(const JobRecord& record);
// Runs `voxtera farm finish FOLDER`.
std::string finisherScript(const JobRecord& record);

}  // namespace vfarm
