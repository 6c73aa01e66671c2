/*
 * Takes the plug-in path from VOXTERA_PLUGIN unless unset or empty, else asks besideCommand for
 * it.
 */
#include <cstdlib>

#include "host/beside_command.h"
#include "session/plugin_session.h"

namespace vshot {

std::string defaultPluginPath() {
    if (const char* given = std::getenv("VOXTERA_PLUGIN"); given && *given) return given;
    return vhost::besideCommand("Voxtera.so");
}

}  // namespace vshot
