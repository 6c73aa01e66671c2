// The effect's plug-in as every OpenFX instance in the process shares it
// (session/shared_session.h): renders and visibility updates of all instances
// take turns, and the plug-in tells the host so.
#pragma once

#include <functional>
#include <string>

#include "session/shared_session.h"

namespace vofx {

using SessionUse = vshot::SharedSessionUse;

// Runs `work` with the shared session while no other thread uses it, loading the
// plug-in first when needed. What loading or `work` throws reaches the caller.
void withSession(const std::function<void(vshot::FrameSession&)>& work);

// $VOXTERA_PLUGIN when set; else Voxtera.so beside this module in the bundle.
std::string effectPluginPath();

}  // namespace vofx
