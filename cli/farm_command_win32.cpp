// Windows builds have no farm: the scheduler's tools and process spawning are POSIX.
#include "cli/farm_command.h"
#include "cli/subcommand.h"

namespace vcli {

void addFarmCommand(CLI::App&, FarmCommand&) {}
int runFarmCommand(const FarmCommand&, const std::string&) { return 2; }
Subcommand addFarmSubcommand(CLI::App&, CommandContext&) { return {}; }

}  // namespace vcli
