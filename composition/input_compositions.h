// Footage given alone becomes a composition of one layer carrying the effect,
// of the footage's own size, rate and length, so it renders by the same path as
// a composition file.
#pragma once

#include <string>

#include "composition/composition_model.h"
#include "media/footage_cache.h"

namespace vshot {

// A video clip: every frame its own, at the clip's rate. Opened through
// `footage`; ShotInputError when it cannot be played or is over the host's size.
CompositionModel clipComposition(const std::string& path, vmedia::FootageCache& footage);

}  // namespace vshot
