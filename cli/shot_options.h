// The options of a shot on the command line, declared once for every command
// that asks for one (`render`, `farm submit`) and bound straight into the shot.
#pragma once

#include <CLI/CLI.hpp>

#include "shot/shot_request.h"

namespace vcli {

enum class ShotCommand {
    Render,      // a local render: also --progress, --jobs and --skip-existing
    FarmSubmit,  // the farm's tasks choose those themselves
};

// Declares the input, -o and the render options on `command`, each bound to its
// member of `shot`, which must outlive parsing. The help says what each does
// for `which`.
void addShotOptions(CLI::App& command, vshot::ShotRequest& shot, ShotCommand which);

}  // namespace vcli
