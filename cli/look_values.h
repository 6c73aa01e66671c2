// The look block `params --export` prints; the look's own values and the fitted
// framing come from the shot library (session/layer_frame.h), which frei0r shares.
#pragma once

#include <string>
#include <vector>

#include "composition/look_file.h"
#include "session/layer_frame.h"
#include "session/set_values.h"

namespace vcli {

using vshot::SetValue;

// The values that differ from the registered defaults, the last of each control,
// as a look: an object in the control table's order ("fit" first when `fit`),
// "{}" for none.
std::string exportLook(const std::vector<SetValue>& values, bool fit);

}  // namespace vcli
