// One frame of the effect on a layer another program hands over in memory (a
// frei0r host's frame), with a look's values and the host's own values on top.
// Every frame starts from freshly registered parameters, so a frame depends only
// on what it is given, whichever frame came before it.
#pragma once

#include <vector>

#include "composition/look_file.h"
#include "host/host.h"
#include "session/frame_session.h"
#include "session/set_values.h"

namespace vshot {

// The look's constants as checked values, in the file's order.
std::vector<SetValue> lookConstants(const Look& look);

// `values` with the framing of a `width` x `height` layer added for each fitted
// field `values` leaves alone, at the view angle `values` ends with (a look's "fit").
std::vector<SetValue> withLayerFraming(const std::vector<SetValue>& values, int width, int height);

// Sets `values` and tells the plug-in of each supervised one the way a host does
// after a user's change (of Object Type when none is supervised).
void applyAndNotify(PluginSession& session, const std::vector<SetValue>& values);

struct LayerFrame {
    vhost::ImagePtr input;   // premultiplied, as the host keeps pictures
    vhost::ImagePtr driver;  // the driver's "Layer to use"; null for none
    std::vector<SetValue> values;  // checked; later ones win
    double seconds = 0;            // composition time
};

// Sets the values, tells the plug-in of the supervised ones the way a host does
// when a user edits them (Object Type when none is), and renders the effect layer.
// ShotError naming the plug-in's error.
vhost::Image renderLayerFrame(FrameSession& session, const LayerFrame& frame);

}  // namespace vshot
