// The effect's parameter values of a composition file, by settings field name.
#pragma once

#include <functional>

#include "composition/composition_model.h"
#include "composition/value_reader.h"
#include "media/footage_source.h"

namespace vshot {

// Reads `effect` (at `path`); layer parameters name layers of `composition.layers`.
// The block's own switch "fit" is no parameter and is read by readEffectFit.
std::vector<EffectParam> readEffectParams(const Reader& reader, const Json& effect, const std::string& path,
                                          const CompositionModel& composition, const ParamCatalog& catalog);

// "fit": true frames the effect layer (composition/layer_fit.h); false when absent.
bool readEffectFit(const Reader& reader, const Json& effect, const std::string& path);

extern const char* const kFitKey;

// The fit frames the effect layer at every view angle the shot keys: a camera
// distance within range. ShotInputError saying the angle and the range.
void checkFramable(const CompositionModel& composition, const ParamCatalog& catalog);

// The effect block of `composition`'s effect layer: its values and its "fit",
// checked to be framable at every view angle the shot keys. `effectLayerSize`
// gives the picture a fit frames, asked for when the composition has no size
// for it yet.
void readEffectBlock(const Reader& reader, const Json& effect, const std::string& path, const ParamCatalog& catalog,
                     CompositionModel& composition, const std::function<vmedia::PictureSize()>& effectLayerSize);

}  // namespace vshot
