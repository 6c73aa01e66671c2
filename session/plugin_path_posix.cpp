#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "session/plugin_session.h"

#ifndef VOXTERA_PLUGIN_FROM_BIN
#define VOXTERA_PLUGIN_FROM_BIN "../lib/voxtera"
#endif

namespace vshot {

namespace {

bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string defaultPluginPath() {
    if (const char* given = std::getenv("VOXTERA_PLUGIN"); given && *given) return given;
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "Voxtera.so";
    std::string exe(buf, size_t(n));
    size_t slash = exe.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
    // The build tree keeps the plug-in next to the command; an install puts it
    // under lib/ beside bin/.
    const std::string besides = dir + "Voxtera.so";
    const std::string installed = dir + VOXTERA_PLUGIN_FROM_BIN "/Voxtera.so";
    return !isFile(besides) && isFile(installed) ? installed : besides;
}

}  // namespace vshot
