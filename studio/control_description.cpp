#include "studio/control_description.h"

namespace studio {

// The parameter reference is not part of this build yet; the panel shows no
// description until it is, and reads it from here when it comes.
std::string controlDescription(const std::string&) { return ""; }

}  // namespace studio
