// Renders frames one after another in this process through one loaded plug-in
// (the plug-in's global record allows one render per process at a time).
#pragma once

#include <functional>

#include "shot/session_load.h"
#include "shot/shot_plan.h"

namespace vshot {

// `next` hands out the frames (false: none left). Stops at the first interrupt.
// The plug-in comes from `loaded` when given (begun while the shot was checked).
void renderFrames(const ShotPlan& plan, const std::function<bool(int& frame)>& next, FrameEvents& events,
                  SessionLoad* loaded = nullptr);

}  // namespace vshot
