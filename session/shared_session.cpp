#include "session/shared_session.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <memory>
#include <mutex>

#include "composition/shot_error.h"

namespace vshot {
namespace {

std::mutex gMutex;
int gUsers = 0;
std::unique_ptr<FrameSession> gSession;

// A host process may have its own libGL loaded already (FFmpeg links it, and so
// do Natron and Nuke); the plug-in's gl calls must still reach the OSMesa it was
// linked with, so it is first opened with its own libraries ahead of the
// process's. The host's own open of the same file then finds it loaded.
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

bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string moduleFolderOf(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return ".";
    const std::string file = info.dli_fname;
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? "." : file.substr(0, slash);
}

SharedSessionUse::SharedSessionUse() {
    std::lock_guard<std::mutex> lock(gMutex);
    ++gUsers;
}

SharedSessionUse::~SharedSessionUse() {
    std::lock_guard<std::mutex> lock(gMutex);
    if (--gUsers > 0) return;
    gSession.reset();
    gDeepBound.reset();
}

void withSharedSession(const std::string& pluginPath, const std::string& whatToDo,
                       const std::function<void(FrameSession&)>& work) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gSession) {
        if (!isFile(pluginPath))
            throw ShotInputError("the effect's plug-in " + pluginPath + " is missing (" + whatToDo + ")");
        if (!gDeepBound) gDeepBound = std::make_unique<DeepBound>(pluginPath);
        gSession = std::make_unique<FrameSession>(pluginPath);
    }
    work(*gSession);
}

}  // namespace vshot
