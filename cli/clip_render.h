// `voxtera render clip.mp4 -o out.mp4`: the effect on every frame of a video,
// the clip as its own layer (composition = the clip's size, rate and length).
#pragma once

#include <string>

#include "shot/shot_request.h"

namespace vcli {

// Exit status 0, 1 or 130; BadInput for bad options or a clip that cannot be
// played. `shot.composition` names the clip; `eventsFd` as renderShotOnTerminal takes it.
int renderClip(vshot::ShotRequest shot, int eventsFd);

}  // namespace vcli
