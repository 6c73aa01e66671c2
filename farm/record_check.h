// What the farm takes from a user or a job folder before any of it reaches the
// scheduler or a job script. A job record is checked exactly as submit checks
// what it is given: the folder may sit on a shared file system where another
// user can edit job.json, and resume, status and cancel act on what it says.
#pragma once

#include <string>
#include <vector>

#include "farm/job_record.h"

namespace vfarm {

// FarmInputError when `path` holds a backslash or a control character (Slurm does
// not pass either on as it is). `what` names it in the message ("the output").
void requireFarmPath(const std::string& what, const std::string& path);

// FarmInputError unless every --sbatch-arg is one long option of those that only
// choose where, when and on whose account a job runs (--account=vfx, --qos=high,
// --hold), and --partition and --time hold no control character. Options that
// change what runs or with what environment (--export, --wrap, --chdir, ...) and
// loose words (sbatch would take one as the script) are refused.
void requireSchedulingOptions(const std::vector<std::string>& sbatchArgs, const std::string& partition,
                              const std::string& timeLimit);

// FarmInputError naming `recordFile`, the member and its value, for a record
// that submit would not have written: a name other than letters, digits, '-'
// and '_', a job id that is not a number, a path that is not absolute or that
// submit refuses, a control character in any text, a scheduling option submit
// refuses.
void checkRecord(const JobRecord& record, const std::string& recordFile);

// `text` with every character below 0x20 and 0x7f written as \xNN.
std::string escaped(const std::string& text);

}  // namespace vfarm
