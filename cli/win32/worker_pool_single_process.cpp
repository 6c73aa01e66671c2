// Worker processes are forked, which Windows cannot do: this build renders a
// shot in its own process only (--jobs 1).
#include "cli/composition/worker_pool.h"

namespace comp {

void renderInWorkers(const ShotPlan& /*plan*/, int jobs, ShotReport& report) {
    report.unusable("--jobs " + std::to_string(jobs) +
                    " needs POSIX (worker processes are forked); this Windows build renders with --jobs 1 only");
}

}  // namespace comp
