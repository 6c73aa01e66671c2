// One frame through the plug-in: the composition of pictures it is applied to and
// the render command itself. Kept apart from the command line so a composition
// file or a frame range can drive the same calls.
#pragma once

#include <functional>

#include "host/host.h"
#include "params/choices.h"

namespace vshot {

// Pictures as the host keeps them (premultiplied); source and driver may be null.
struct FrameLayers {
    vhost::ImagePtr input;
    vhost::ImagePtr source;  // for "Layer to use" (vx::kLayerToUseParam)
    vhost::ImagePtr driver;  // for the driver's "Layer to use" (vx::kDriverLayerParam)
};

// A composition of the input's size holding the input as the effect's layer and
// the optional footage layers, with the layer parameters pointed at them.
void setUpComposition(vhost::Host& host, const FrameLayers& layers);

// Renders the effect layer at `time` (host units). ShotError naming the
// plug-in's error code or message; a frame the plug-in flagged as failed is
// never returned.
vhost::Image renderOneFrame(vhost::Host& host, A_long time, int downsample);
// The composition's frame at `time`: its visible layers stacked, the effect layer
// among them; ShotError as for renderOneFrame.
vhost::Image renderCompositionFrame(vhost::Host& host, A_long time, int downsample);

}  // namespace vshot
