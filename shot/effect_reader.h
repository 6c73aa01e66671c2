// The effect's parameter values of a composition file, by settings field name.
#pragma once

#include "shot/composition_model.h"
#include "shot/value_reader.h"

namespace vshot {

// Reads `effect` (at `path`); layer parameters name layers of `composition.layers`.
// The block's own switch "fit" is no parameter and is read by readEffectFit.
std::vector<EffectParam> readEffectParams(const Reader& reader, const Json& effect, const std::string& path,
                                          const CompositionFile& composition, const ParamCatalog& catalog);

// "fit": true frames the effect layer (shot/layer_fit.h); false when absent.
bool readEffectFit(const Reader& reader, const Json& effect, const std::string& path);

extern const char* const kFitKey;

}  // namespace vshot
