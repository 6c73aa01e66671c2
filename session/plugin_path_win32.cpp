/*
 * Takes the plug-in path from VOXTERA_PLUGIN, or else from the running executable's folder.
 */
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdlib>

#include "session/plugin_session.h"

namespace vshot {

std::string defaultPluginPath() {
    if (const char* given = std::getenv("VOXTERA_PLUGIN"); given && *given) return given;
    char buf[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    // A result as long as the buffer means a path cut short, so the bare file name is used.
    if (n == 0 || n >= sizeof buf) return "Voxtera.aex";
    const std::string exe(buf, n);
    const size_t slash = exe.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : exe.substr(0, slash + 1)) + "Voxtera.aex";
}

}  // namespace vshot
