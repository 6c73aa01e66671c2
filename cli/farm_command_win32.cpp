// Windows builds have no farm: the scheduler's tools and process spawning are POSIX.
#include "cli/farm_command.h"

namespace vcli {

void addFarmCommand(CLI::App&, FarmCommand&) {}
int runFarmCommand(const FarmCommand&, const std::string&) { return 2; }

}  // namespace vcli
