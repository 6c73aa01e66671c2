// One frame of the effect for an OpenFX render, and the plug-in's own visibility
// rules for the host's panel, through the one in-process frame entry: a
// composition of the handed-over layers whose values are the host's, constant
// tracks of the frame's and, for moving controls, the host's value at any time.
#pragma once

#include <functional>
#include <vector>

#include "host/host.h"
#include "openfx/frame_values.h"
#include "session/frame_session.h"

namespace vofx {

// A layer's picture at a composition frame; null for none.
using LayerAtFrame = std::function<vhost::ImagePtr(double frame)>;

struct OfxFrame {
    int width = 0, height = 0;  // full resolution
    vhost::ImagePtr input;      // premultiplied, at full resolution
    LayerAtFrame source;        // "Layer to use"; null: not connected
    LayerAtFrame driver;        // the driver's "Layer to use"; null: not connected
    ControlValues values;
    double frame = 0;  // the host's time
    double frameRate = 24;
    int downsample = 1;
    // Called with the fraction done; false stops the render.
    std::function<bool(double fraction)> progress;
};

// The effect layer; ShotError naming the plug-in's error. `stopped` is set when
// the progress function stopped it.
vhost::Image renderFrame(vshot::FrameSession& session, const OfxFrame& frame, bool& stopped);

// Which controls the plug-in hides for these values, by host index.
std::vector<bool> hiddenControls(vshot::FrameSession& session, const ControlValues& values);

}  // namespace vofx
