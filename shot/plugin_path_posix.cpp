/*
 * Gives the path of Voxtera.so beside the running executable, found through /proc/self/exe, or the
 * bare file name when that link cannot be read.
 */
#include <unistd.h>

#include <climits>

#include "shot/plugin_session.h"

namespace vshot {

std::string defaultPluginPath() {
    char buf[PATH_MAX];
    // readlink writes no terminating null, so the string is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "Voxtera.so";
    std::string exe(buf, size_t(n));
    size_t slash = exe.rfind('/');
    return (slash == std::string::npos ? std::string() : exe.substr(0, slash + 1)) + "Voxtera.so";
}

}  // namespace vshot
