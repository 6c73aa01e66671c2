// A look (a preset): an effect block on its own, the same field -> value object
// a composition file's "effect" holds, read by the same reader so both take the
// same values and say the same things about bad ones. A look holds one value a
// control: no keys, and no layers (those belong to the shot).
#pragma once

#include <string>
#include <vector>

#include "composition/composition_model.h"
#include "composition/param_catalog.h"

namespace vshot {

struct Look {
    bool fit = false;
    std::vector<EffectParam> params;  // constants, in the file's order
};

// CompositionError naming the file, line, column and field.
Look parseLookText(const std::string& text, const std::string& file, const ParamCatalog& catalog);
Look loadLookFile(const std::string& path, const ParamCatalog& catalog);

}  // namespace vshot
