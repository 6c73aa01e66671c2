#include "shell/pipl.h"

namespace vx {

// The host reads the property list from this section of the library file.
__attribute__((section("pipl"), used)) static const pipl::Bytes kPiplSection = pipl::kBytes;

}  // namespace vx
