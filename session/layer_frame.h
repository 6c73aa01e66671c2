// One frame of the effect on a layer another program hands over in memory (a
// frei0r host's frame): a one-layer composition whose values are constant
// tracks, a look's and the host's own on top. Every frame starts from freshly
// registered parameters, so a frame depends only on what it is given, whichever
// frame came before it.
#pragma once

#include <vector>

#include "composition/composition_model.h"
#include "composition/look_file.h"
#include "host/host.h"
#include "session/frame_session.h"

namespace vshot {

// `value` in place of what `params` gave its control, at the end: later ones win.
void putConstant(std::vector<EffectParam>& params, const EffectParam& value);

// The look's constants as the host holds them, in the file's order.
std::vector<EffectParam> lookConstants(const Look& look);

// The framing of a `width` x `height` layer put for each fitted field `params`
// leaves alone, at the view angle `params` gives (a look's "fit").
void putLayerFraming(std::vector<EffectParam>& params, int width, int height);

struct LayerFrame {
    CompositionModel composition;  // handedLayerComposition's (composition/input_compositions.h)
    vhost::ImagePtr input;         // premultiplied, as the host keeps pictures
    vhost::ImagePtr driver;        // the driver layer's picture when the composition has one
    double seconds = 0;            // composition time
};

// Sends the composition afresh, tells the plug-in of the values the way a host
// does when a user edits them, and renders the effect layer. ShotError naming
// the plug-in's error.
vhost::Image renderLayerFrame(FrameSession& session, const LayerFrame& frame);

}  // namespace vshot
