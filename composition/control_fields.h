// The settings field name of each control, from the effect's control table.
#pragma once

#include <string>
#include <vector>

namespace vshot {

// Indexed by host parameter index 0..166; "" for the input layer and the groups.
const std::vector<std::string>& controlFieldNames();

}  // namespace vshot
