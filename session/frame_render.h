// The render commands themselves, as FrameSession sends them (session/frame_session.h):
// the host's and the plug-in's errors turned into ShotError.
#pragma once

#include "host/host.h"

namespace vshot {

// Renders the effect layer at `time` (host units). ShotError naming the
// plug-in's error code or message; a frame the plug-in flagged as failed is
// never returned.
vhost::Image renderOneFrame(vhost::Host& host, A_long time, int downsample);
// The composition's frame at `time`: its visible layers stacked, the effect layer
// among them; ShotError as for renderOneFrame.
vhost::Image renderCompositionFrame(vhost::Host& host, A_long time, int downsample);

}  // namespace vshot
