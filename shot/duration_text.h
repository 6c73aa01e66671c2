// Whole seconds as a user reads them: "45 s", "3 min 20 s", "2 h 5 min".
#pragma once

#include <string>

namespace vshot {

std::string durationText(double seconds);

}  // namespace vshot
