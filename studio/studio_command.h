// `voxtera studio [COMP.json | IMAGE] [--port N] [--open]`: the live panel.
#pragma once

#include <ostream>
#include <string>

namespace studio {

struct StudioOptions {
    std::string input;  // "": the bundled example
    int port = 0;       // 0: a free port
    bool open = false;  // start the desktop's browser
    std::string pluginPath;
    int workers = -1;  // processes rendering frames ahead; -1: one fewer than the cores
};

// The picture the studio starts from without an argument.
std::string bundledExample();

// Serves until SIGINT or SIGTERM; returns the exit status. Throws vshot::ShotInputError
// for a bad argument before anything is served.
int runStudio(const StudioOptions& options, std::ostream& out);

}  // namespace studio
