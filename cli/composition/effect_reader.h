// The effect's parameter values of a composition file, by settings field name.
#pragma once

#include "cli/composition/composition_model.h"
#include "cli/composition/value_reader.h"

namespace comp {

// Reads `effect` (at `path`); layer parameters name layers of `composition.layers`.
std::vector<EffectParam> readEffectParams(const Reader& reader, const Json& effect, const std::string& path,
                                          const CompositionFile& composition, const ParamCatalog& catalog);

}  // namespace comp
