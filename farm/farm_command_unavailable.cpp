// Windows builds have no farm: the scheduler's tools and the frame claims are POSIX.
#include "farm/farm_command.h"

namespace vfarm {

void addFarmCommand(CLI::App&, FarmCommand&) {}
int runFarmCommand(const FarmCommand&, const std::string&) { return 2; }

}  // namespace vfarm
