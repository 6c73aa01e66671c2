#include "frei0r/shared_session.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "composition/shot_error.h"

namespace vfrei0r {
namespace {

std::mutex gMutex;
int gUsers = 0;
std::unique_ptr<vshot::FrameSession> gSession;

bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string moduleFolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&moduleFolder), &info) || !info.dli_fname) return ".";
    const std::string file = info.dli_fname;
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? "." : file.substr(0, slash);
}

// A host process may have its own libGL loaded already (FFmpeg links it); the
// plug-in's gl calls must still reach the OSMesa it was linked with, so it is
// first opened with its own libraries ahead of the process's. The host's own
// open of the same file then finds it loaded.
// AddressSanitizer refuses deep binding outright, so a sanitized build (run by
// hand inside a host with the runtime preloaded) goes without it.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kOwnLibrariesFirst = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kOwnLibrariesFirst = 0;
#else
constexpr int kOwnLibrariesFirst = RTLD_DEEPBIND;
#endif
#else
constexpr int kOwnLibrariesFirst = RTLD_DEEPBIND;
#endif

class DeepBound {
public:
    explicit DeepBound(const std::string& path)
        : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | kOwnLibrariesFirst)) {}
    ~DeepBound() {
        if (handle_) dlclose(handle_);
    }
    DeepBound(const DeepBound&) = delete;
    DeepBound& operator=(const DeepBound&) = delete;

private:
    void* handle_;
};

std::unique_ptr<DeepBound> gDeepBound;

}  // namespace

std::string effectPluginPath() {
    if (const char* env = std::getenv("VOXTERA_PLUGIN"); env && *env) return env;
    const std::string here = moduleFolder();
    const std::string installed = here + "/" VOXTERA_PLUGINDIR_FROM_FREI0R "/Voxtera.so";
    if (isFile(installed)) return installed;
    return here + "/../Voxtera.so";
}

SessionUse::SessionUse() {
    std::lock_guard<std::mutex> lock(gMutex);
    ++gUsers;
}

SessionUse::~SessionUse() {
    std::lock_guard<std::mutex> lock(gMutex);
    if (--gUsers > 0) return;
    gSession.reset();
    gDeepBound.reset();
}

void withSession(const std::function<void(vshot::FrameSession&)>& work) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gSession) {
        const std::string path = effectPluginPath();
        if (!isFile(path))
            throw vshot::ShotInputError("the effect's plug-in " + path +
                                        " is missing (install voxtera whole, or point VOXTERA_PLUGIN at Voxtera.so)");
        if (!gDeepBound) gDeepBound = std::make_unique<DeepBound>(path);
        gSession = std::make_unique<vshot::FrameSession>(path);
    }
    work(*gSession);
}

}  // namespace vfrei0r
