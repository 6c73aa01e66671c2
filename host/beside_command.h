// Files that travel with the command: beside it in the build tree, under the
// install's library folder (seen from bin/) once installed; the modules among
// them opened. POSIX builds.
#pragma once

#include <string>

namespace vhost {

// The path of `name` beside the running command, or in the installed library
// folder where it is there and not beside; `name` alone where the command
// cannot tell where it is.
std::string besideCommand(const std::string& name);

// Opens the module `name` beside the command (never closed: what it makes
// lives in its code) and returns what its `entry` function hands back, a table
// whose first field is its version; null, with `problem` saying why, where it
// does not load or its table is not `version` ("PATH is not this build's
// `kind` module").
const void* openModuleTable(const std::string& name, const char* entry, int version, const std::string& kind,
                            std::string& problem);

// The same, typed.
template <typename Table>
const Table* moduleTable(const std::string& name, const char* entry, int version, const std::string& kind,
                         std::string& problem) {
    return static_cast<const Table*>(openModuleTable(name, entry, version, kind, problem));
}

}  // namespace vhost
