// `voxtera render INPUT -o OUT`: one image in, the effect's frame out as a PNG
// (or a one-frame video); a composition file or a video clip in, every frame out.
#pragma once

#include <string>

#include "shot/shot_request.h"

namespace vcli {

struct RenderOptions {
    vshot::ShotRequest shot;  // INPUT, OUT and the options every shot takes
    std::string sourceLayer;  // "" for none
    std::string driverLayer;
    // The studio's shot: the shot's events as typed lines on this descriptor, in
    // place of the terminal's report; -1 for the terminal.
    int eventsFd = -1;
};

int runRender(const std::string& pluginPath, const RenderOptions& options);

}  // namespace vcli
