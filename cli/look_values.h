// Values a still render or `voxtera params` applies besides --set: a look read
// with --settings (first), the fitted framing of --fit (only where neither gives
// a value), and the look block `params --export` prints.
#pragma once

#include <string>
#include <vector>

#include "shot/set_values.h"
#include "shot/look_file.h"

namespace vcli {

using vshot::SetValue;

// The look's constants as checked values, in the file's order.
std::vector<SetValue> lookSetValues(const vshot::Look& look);

// `values` with the framing of a `width` x `height` layer added for each of its
// fields that `values` leaves alone, at the view angle `values` ends with.
std::vector<SetValue> withFit(const std::vector<SetValue>& values, int width, int height);

// The values that differ from the registered defaults, the last of each control,
// as a look: an object in the control table's order ("fit" first when `fit`),
// "{}" for none.
std::string exportLook(const std::vector<SetValue>& values, bool fit);

}  // namespace vcli
