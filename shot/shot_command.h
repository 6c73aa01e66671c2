// A composition file rendered frame by frame through the plug-in into numbered
// files (`voxtera render COMP.json -o out/frame_####.png` is one front end), or
// into one video file (-o shot.mp4).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shot/shot_events.h"
#include "shot/shot_request.h"

namespace vshot {

// Told each effect value that would do nothing, one line each.
using WarningSink = std::function<void(const std::string&)>;

// Exit status of a shot after rendering.
enum ShotStatus { kShotDone = 0, kShotFrameFailed = 1, kShotInterrupted = 130 };

struct ShotPlan;
// The checks `renderShot` makes before anything renders (options, the file, its
// footage, the plug-in's presence); ShotInputError names what is wrong.
ShotPlan planShot(const ShotRequest& request, const WarningSink& warn = nullptr);

// The one batch entry. Throws ShotInputError for bad options or a bad
// composition file, before anything renders; otherwise renders, telling
// `events` as it goes, and returns a ShotStatus.
int renderShot(const ShotRequest& request, ShotEvents& events);

}  // namespace vshot
