/*
 * Locates files from the running executable's own path and opens modules found that way.
 * openModuleTable resolves the name through besideCommand, loads the module, calls its entry
 * function and hands the table on only if its leading int equals the wanted version.
 */
#include "host/beside_command.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#ifndef VOXTERA_LIBDIR_FROM_BIN
#define VOXTERA_LIBDIR_FROM_BIN "../lib/voxtera"
#endif

namespace vhost {

namespace {

bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string besideCommand(const std::string& name) {
    char buf[PATH_MAX];
    // readlink adds no terminator, so the string below is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return name;
    const std::string exe(buf, size_t(n));
    const size_t slash = exe.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
    const std::string besides = dir + name;
    const std::string installed = dir + VOXTERA_LIBDIR_FROM_BIN "/" + name;
    // Where neither file exists the path beside the command is returned, so a failed open reports
    // that one.
    return !isFile(besides) && isFile(installed) ? installed : besides;
}

const void* openModuleTable(const std::string& name, const char* entry, int version, const std::string& kind,
                            std::string& problem) {
    const std::string path = besideCommand(name);
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        problem = why ? why : path;
        return nullptr;
    }
    using Entry = const void* (*)();
    auto handOver = reinterpret_cast<Entry>(::dlsym(handle, entry));
    // A missing entry function ends in the same refusal as a null table.
    const void* table = handOver ? handOver() : nullptr;
    // Every module's table starts with its version.
    if (!table || *static_cast<const int*>(table) != version) {
        problem = path + " is not this build's " + kind + " module";
        return nullptr;
    }
    return table;
}

}  // namespace vhost
