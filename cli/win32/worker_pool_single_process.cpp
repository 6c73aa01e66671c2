// Worker processes are forked, which Windows cannot do: this build renders a
// shot in its own process only (--jobs 1).
#include "cli/composition/worker_pool.h"

namespace comp {

std::string temporaryPathOf(const std::string& path, long pid) {
    const size_t slash = path.find_last_of("/\\");
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return dir + "." + name + ".tmp-" + std::to_string(pid);
}

void renderInWorkers(const ShotPlan& /*plan*/, int jobs, ShotReport& report) {
    report.unusable("--jobs " + std::to_string(jobs) +
                    " needs POSIX (worker processes are forked); this Windows build renders with --jobs 1 only");
}

}  // namespace comp
