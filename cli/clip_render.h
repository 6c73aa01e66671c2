// `voxtera render clip.mp4 -o out.mp4`: the effect on every frame of a video,
// the clip as its own layer (composition = the clip's size, rate and length).
#pragma once

#include <string>

#include "cli/render_command.h"

namespace vcli {

// Exit status 0, 1 or 130; BadInput for bad options or a clip that cannot be played.
int renderClip(const std::string& pluginPath, const RenderOptions& options);

}  // namespace vcli
