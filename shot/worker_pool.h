// Renders a shot in N worker processes, each loading the plug-in itself. The parent
// hands out frames through a pipe (whoever is free takes the next), reads each
// worker's reports from its own pipe, and on SIGINT/SIGTERM stops handing out
// frames and passes the signal on.
#pragma once

#include <string>

#include "shot/shot_plan.h"
#include "shot/shot_tally.h"

namespace vshot {

void renderInWorkers(const ShotPlan& plan, int jobs, ShotTally& report);

// Why this build cannot render with `jobs` processes, or "" when it can.
std::string jobsRefusal(int jobs);

}  // namespace vshot
