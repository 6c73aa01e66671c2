// `voxtera params --describe WHAT`: one control, with what it does and what it
// matters for.
#pragma once

#include <string>
#include <vector>

#include "session/param_listing.h"

namespace vcli {

using vshot::ListedControl;

// WHAT is a settings field (any case), a group path ("Transform / Scale") or a
// host index. BadInput naming close field names when nothing fits.
const ListedControl& describedControl(const std::vector<ListedControl>& controls, const std::string& what);

// Name, field, kind, ranges, default, current value, whether it is hidden now,
// what it matters for, then the description wrapped to 78 columns.
std::string describeText(const ListedControl& control);

}  // namespace vcli
