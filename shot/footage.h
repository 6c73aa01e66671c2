// Footage layers' pictures by composition time: the sequence frame a time shows,
// decoded through the layer's footage source.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "shot/composition_model.h"

namespace vshot {

// Failures of footage read while rendering; the host cannot be told, so the
// renderer reads them after each frame.
struct FootageLog {
    std::vector<std::string> problems;
};

// The sequence file number the clip shows at a composition time; for a video,
// its own frame (counted from its first at its own rate: the last frame at or
// before the time).
long long sequenceNumberAt(const FootageClip& footage, double seconds, double frameRate);

// The picture of the layer at a composition time; sequence frames decoded once
// and kept while they are in use.
vhost::FootageFn footageFunction(const FootageClip& footage, double frameRate, std::shared_ptr<FootageLog> log);

}  // namespace vshot
