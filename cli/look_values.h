// The look block `params --export` prints; the look's own values and the fitted
// framing come from the shot library (session/layer_frame.h), which frei0r shares.
#pragma once

#include <string>
#include <vector>

#include "composition/composition_model.h"

namespace vcli {

// The constant values that differ from the registered defaults, the last of each control,
// as a look: an object in the control table's order ("fit" first when `fit`),
// "{}" for none.
std::string exportLook(const std::vector<vshot::EffectParam>& values, bool fit);

}  // namespace vcli
