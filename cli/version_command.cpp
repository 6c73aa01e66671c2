/*
 * Prints around one read of the plug-in and reports success whenever that read returns.
 */
#include "cli/version_command.h"

#include <ostream>

#include "cli/exit_status.h"
#include "cli/info_command.h"
#include "cli/project_version.h"

namespace vcli {

int runVersion(const std::string& pluginPath, std::ostream& out) {
    // Flushed so that this line is out before readPluginInfo gets a chance to fail.
    out << "voxtera " << kProjectVersion << "\n" << std::flush;
    const PluginInfo info = readPluginInfo(pluginPath);
    out << "plug-in " << pluginPath << "\n";
    out << "  PiPL version " << (info.pipl.piplVersion ? info.pipl.piplVersion->text() : "(absent)") << "\n";
    out << "  about        " << info.about << "\n";
    return kExitOk;
}

}  // namespace vcli
