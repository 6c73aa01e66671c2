// Looking up the description of a control, and checking that a description
// table covers the control table exactly.
#pragma once

#include <string>
#include <vector>

#include "params/controls.h"
#include "reference/control_descriptions.h"

namespace vref {

// The key a control is described under: its settings field, or for a group start
// its group path ("Transform / Scale"); "" for group ends, which have no row.
std::string descriptionKey(const vx::Control& control);

// The description of a control; for a group end, one naming the group it closes.
std::string descriptionOf(const vx::Control& control);

// What is wrong with `table` against the control table, one line per fault: a
// control without its row, a row out of order or for no control, a value
// control whose text never says what its default means. Empty when it fits.
std::vector<std::string> descriptionProblems(const ControlDescription* table, int count);

}  // namespace vref
