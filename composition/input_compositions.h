// Footage given alone becomes a composition of one layer carrying the effect,
// of the footage's own size, rate and length, so it renders by the same path as
// a composition file.
#pragma once

#include <string>
#include <vector>

#include "composition/composition_model.h"
#include "composition/input_clash.h"
#include "media/footage_cache.h"

namespace vshot {

// A video clip: every frame its own, at the clip's rate. Opened through
// `footage`; ShotInputError when it cannot be played or is over the host's size.
CompositionModel clipComposition(const std::string& path, vmedia::FootageCache& footage);

// A picture and the pictures the effect's layer controls read ("" for none).
struct PictureLayers {
    std::string picture;
    std::string sourceLayer;  // for "Layer to use"
    std::string driverLayer;  // for the Layer Driver's "Layer to use"
};

// One frame at time 0 of the picture's size, the picture the effect's layer;
// the source and driver pictures are hidden layers below it, named by the
// effect's layer controls as a composition file names them. The pictures are
// decoded through `footage` now; ShotInputError naming the one that cannot be
// read or is over the host's size.
CompositionModel pictureComposition(const PictureLayers& pictures, vmedia::FootageCache& footage);

// Layers whose pixels the program the effect runs inside hands over frame by
// frame (frei0r, OpenFX): layer 0, `width` x `height`, carries the effect and,
// when `driven`, a hidden layer 1 is the one the driver's "Layer to use" names.
// Their clips name no file; whoever renders supplies the pictures.
CompositionModel handedLayerComposition(int width, int height, bool driven);

// The pictures as their options name them, for an output that would overwrite one.
std::vector<ShotInput> pictureInputs(const PictureLayers& pictures);

}  // namespace vshot
