// A look (--settings), --set values and --fit over any composition, the same way:
// each value a constant track that replaces what the composition gives that
// control, and the fit framing the effect layer as a composition's "fit" does.
#pragma once

#include <string>
#include <vector>

#include "composition/composition_model.h"
#include "media/footage_source.h"
#include "session/set_values.h"

namespace vshot {

struct ConstantValues {
    std::vector<EffectParam> values;  // constant tracks: the look's, then the --set values; later ones win
    bool fit = false;              // --fit, or the look's "fit"
    bool empty() const { return values.empty() && !fit; }
};

// The look at `lookPath` ("" for none) and the --set texts, checked against the
// catalog of the effect's controls: no plug-in is loaded. ShotInputError naming
// the file, or the key, the control and what it allows.
ConstantValues constantValues(const std::string& lookPath, const std::vector<std::string>& sets);

// The values as constant tracks of `composition`'s effect, at the end of its
// values in their order. With the fit, `effectLayerSize` is the picture it
// frames; ShotInputError when no camera distance frames it at a view angle the
// shot keys.
void applyConstantValues(CompositionModel& composition, const ConstantValues& constants,
                         const vmedia::PictureSize& effectLayerSize);

}  // namespace vshot
