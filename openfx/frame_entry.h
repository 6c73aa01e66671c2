// One frame of the effect for an OpenFX render, and the plug-in's own visibility
// rules for the host's panel, through the stand-in host. The only file of the
// front that knows how a frame is put to the session.
#pragma once

#include <functional>
#include <vector>

#include "host/host.h"
#include "openfx/frame_values.h"
#include "session/plugin_session.h"

namespace vofx {

struct OfxFrame {
    vhost::ImagePtr input;    // premultiplied, at full resolution
    vhost::FootageFn source;  // "Layer to use" at a time in seconds; null: not connected
    vhost::FootageFn driver;  // the driver's "Layer to use"; null: not connected
    ControlValues values;
    double frame = 0;  // the host's time
    double frameRate = 24;
    int downsample = 1;
    // Called with the fraction done; false stops the render.
    std::function<bool(double fraction)> progress;
};

// The host's time in frames of a time the stand-in host asks for, in seconds.
double frameOfSeconds(vshot::PluginSession& session, double seconds);

// The effect layer; ShotError naming the plug-in's error. `stopped` is set when
// the progress function stopped it.
vhost::Image renderFrame(vshot::PluginSession& session, const OfxFrame& frame, bool& stopped);

// Which controls the plug-in hides for these values, by host index (0 unused).
std::vector<bool> hiddenControls(vshot::PluginSession& session, const ControlValues& values);

}  // namespace vofx
