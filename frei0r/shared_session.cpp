/*
 * Finds the effect's plug-in on disk and hands its path, with advice for the user, to the shared
 * session that runs the caller's work.
 */
#include "frei0r/shared_session.h"

#include <cstdlib>

namespace vfrei0r {

std::string effectPluginPath() {
    // An empty variable counts as unset.
    if (const char* env = std::getenv("VOXTERA_PLUGIN"); env && *env) return env;
    const std::string here = vshot::moduleFolderOf(reinterpret_cast<const void*>(&effectPluginPath));
    const std::string installed = here + "/" VOXTERA_PLUGINDIR_FROM_FREI0R "/Voxtera.so";
    if (vshot::isFile(installed)) return installed;
    return here + "/../Voxtera.so";
}

void withSession(const std::function<void(vshot::FrameSession&)>& work) {
    vshot::withSharedSession(effectPluginPath(), "install voxtera whole, or point VOXTERA_PLUGIN at Voxtera.so", work);
}

}  // namespace vfrei0r
