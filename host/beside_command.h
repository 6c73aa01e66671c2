// Files that travel with the command: beside it in the build tree, under the
// install's library folder (seen from bin/) once installed. POSIX builds.
#pragma once

#include <string>

namespace vhost {

// The path of `name` beside the running command, or in the installed library
// folder where it is there and not beside; `name` alone where the command
// cannot tell where it is.
std::string besideCommand(const std::string& name);

}  // namespace vhost
