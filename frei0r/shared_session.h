// The plug-in as every frei0r instance in the process shares it
// (session/shared_session.h): instances on parallel threads (MLT and GStreamer
// run several) take turns, one frame at a time, each from freshly registered
// parameters.
#pragma once

#include <functional>
#include <string>

#include "session/shared_session.h"

namespace vfrei0r {

using SessionUse = vshot::SharedSessionUse;

// Runs `work` with the shared session while no other thread uses it, loading the
// plug-in first if needed. Whatever loading or `work` throws reaches the caller.
void withSession(const std::function<void(vshot::FrameSession&)>& work);

// Where the effect's plug-in is: $VOXTERA_PLUGIN when set; else where an install
// puts it seen from this module (lib/frei0r-1/../voxtera/Voxtera.so); else one
// folder up, where the build tree keeps it (bin/frei0r-1/../Voxtera.so).
std::string effectPluginPath();

}  // namespace vfrei0r
