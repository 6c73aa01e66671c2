// `voxtera render picture.png -o out.png`: the effect on one picture (with the
// pictures its layer controls read), a composition of one frame at time 0.
#pragma once

#include <string>

#include "cli/render_command.h"

namespace vcli {

// Exit status 0, 1 or 130; BadInput for bad options or a picture that cannot be read.
int renderPicture(const std::string& pluginPath, const RenderOptions& options);

}  // namespace vcli
