// The effect's plug-in as every OpenFX instance in the process shares it. The
// stand-in host serves one plug-in a process (its suites reach it through one
// pointer), so renders and visibility updates of all instances take turns, and
// the plug-in tells the host so. Loaded on first use, released with the last
// instance.
#pragma once

#include <functional>
#include <string>

#include "session/frame_session.h"

namespace vofx {

// Held by each instance for its life.
class SessionUse {
public:
    SessionUse();
    ~SessionUse();
    SessionUse(const SessionUse&) = delete;
    SessionUse& operator=(const SessionUse&) = delete;
};

// Runs `work` with the shared session while no other thread uses it, loading the
// plug-in first when needed. What loading or `work` throws reaches the caller.
void withSession(const std::function<void(vshot::FrameSession&)>& work);

// $VOXTERA_PLUGIN when set; else Voxtera.so beside this module in the bundle.
std::string effectPluginPath();

}  // namespace vofx
