// `voxtera render picture.png -o out.png`: the effect on one picture (with the
// pictures its layer controls read), a composition of one frame at time 0.
#pragma once

#include <string>

#include "composition/input_compositions.h"
#include "shot/shot_request.h"

namespace vcli {

// Exit status 0, 1 or 130; BadInput for bad options or a picture that cannot be
// read. `eventsFd` 0 or more is refused: a still's report is the terminal's.
int renderPicture(vshot::ShotRequest shot, const vshot::PictureLayers& pictures, int eventsFd);

}  // namespace vcli
