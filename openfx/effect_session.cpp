/*
 * Finds the plug-in binary, a non-empty environment setting going before the module's own folder,
 * and passes work on to the shared session.
 */
#include "openfx/effect_session.h"

#include <cstdlib>

namespace vofx {

std::string effectPluginPath() {
    if (const char* env = std::getenv("VOXTERA_PLUGIN"); env && *env) return env;
    // The function's own address identifies this module, not the host's executable.
    return vshot::moduleFolderOf(reinterpret_cast<const void*>(&effectPluginPath)) + "/Voxtera.so";
}

void withSession(const std::function<void(vshot::FrameSession&)>& work) {
    vshot::withSharedSession(effectPluginPath(), "copy Voxtera.ofx.bundle whole, or point VOXTERA_PLUGIN at Voxtera.so",
                             work);
}

}  // namespace vofx
