// A `voxtera render` shot, whatever the input, rendered with its events shown on
// the terminal or sent on a descriptor.
#pragma once

#include <string>

#include "cli/terminal_report.h"
#include "shot/shot_command.h"

namespace vcli {

bool isCompositionFile(const std::string& path);

// Renders the shot, its events shown on the terminal (stdout, stderr) — as a
// still's when `still` is given — or sent as typed lines on `eventsFd` when
// that is 0 or more.
int renderShotOnTerminal(const vshot::ShotRequest& request, int eventsFd = -1, const StillOutput* still = nullptr);

}  // namespace vcli
