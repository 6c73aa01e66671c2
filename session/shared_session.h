// The plug-in as every instance of a front inside another program's process
// (frei0r, OpenFX) shares it. The stand-in host serves one plug-in a process
// (its suites reach it through one pointer), so instances on parallel threads
// take turns: one frame at a time. The plug-in is loaded when first used and
// released with the last instance.
#pragma once

#include <functional>
#include <string>

#include "session/frame_session.h"

namespace vshot {

// Held by each instance for its life.
class SharedSessionUse {
public:
    SharedSessionUse();
    ~SharedSessionUse();
    SharedSessionUse(const SharedSessionUse&) = delete;
    SharedSessionUse& operator=(const SharedSessionUse&) = delete;
};

// Runs `work` with the shared session while no other thread uses it, loading the
// plug-in at `pluginPath` first if needed: ShotInputError naming the path, with
// `whatToDo`, when it is no file. Whatever loading or `work` throws reaches the caller.
void withSharedSession(const std::string& pluginPath, const std::string& whatToDo,
                       const std::function<void(FrameSession&)>& work);

// The folder of the loaded module holding `address` ("." when unknown).
std::string moduleFolderOf(const void* address);
bool isFile(const std::string& path);

}  // namespace vshot
