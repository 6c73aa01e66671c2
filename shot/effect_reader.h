// The effect's parameter values of a composition file, by settings field name.
#pragma once

#include "shot/composition_model.h"
#include "shot/value_reader.h"

namespace vshot {

// Reads `effect` (at `path`); layer parameters name layers of `composition.layers`.
std::vector<EffectParam> readEffectParams(const Reader& reader, const Json& effect, const std::string& path,
                                          const CompositionFile& composition, const ParamCatalog& catalog);

}  // namespace vshot
