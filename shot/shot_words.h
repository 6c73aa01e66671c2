// A shot's events in the words the user reads, the same on the terminal and on
// the studio's page: the status line and the closing lines.
#pragma once

#include <string>
#include <vector>

#include "shot/shot_events.h"

namespace vshot {

// "frame 3 of 12 | #2 40% | 1.50 frames/s | 6 s left | STATUS".
std::string progressLine(const ShotProgress& progress);
// "frame 7 failed: MESSAGE".
std::string frameFailedLine(int frame, const std::string& message);
// The lines that close a shot; `withRate`: the frames written and how fast.
std::vector<std::string> summaryLines(const ShotSummary& summary, bool withRate);

}  // namespace vshot
