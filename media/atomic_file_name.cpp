/*
 * Builds a temporary's name from the target's folder, a dot, the target's own name and the process
 * id, so both names share one folder.
 */
#include "media/atomic_file.h"

namespace vmedia {

std::string temporaryPathFor(const std::string& path, long pid) {
#ifdef _WIN32
    const size_t slash = path.find_last_of("/\\");
#else
    const size_t slash = path.rfind('/');
#endif
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return dir + "." + name + ".tmp-" + std::to_string(pid);
}

}  // namespace vmedia
