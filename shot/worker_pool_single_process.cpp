// Worker processes are forked, which Windows cannot do: this build renders a
// shot in its own process only (--jobs 1) and refuses more as a bad argument.
#include "shot/worker_pool.h"

namespace vshot {

std::string jobsRefusal(int jobs) {
    if (jobs <= 1) return "";
    return "--jobs " + std::to_string(jobs) +
           " needs POSIX (worker processes are forked); this Windows build renders with --jobs 1 only";
}

// Not reached: the shot refuses --jobs above 1 before it starts.
void renderInWorkers(const ShotPlan& /*plan*/, int jobs, ShotTally& report) { report.unusable(jobsRefusal(jobs)); }

}  // namespace vshot
