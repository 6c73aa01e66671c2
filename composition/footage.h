// Footage layers' pictures by composition time: the sequence frame a time shows,
// decoded through the layer's footage source. The sources are opened by whoever
// renders, through the footage cache it keeps, so a composition read again opens
// nothing it has.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "composition/composition_model.h"
#include "host/host.h"
#include "media/footage_cache.h"
#include "media/footage_source.h"

namespace vshot {

// The opened source of each layer of a composition, by layer index; null for
// cameras and lights.
using LayerFootage = std::vector<vmedia::FootageSourcePtr>;

// A composition with its footage opened: what a renderer is handed.
struct OpenedComposition {
    CompositionModel composition;
    LayerFootage footage;
};

// vmedia::ReadError when a still or a video cannot be opened. A sequence opens
// no file until a frame is asked for.
vmedia::FootageSourcePtr openClip(const FootageClip& clip, vmedia::FootageCache& cache);
LayerFootage openFootage(const CompositionModel& composition, vmedia::FootageCache& cache);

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
vhost::FootageFn footageFunction(const FootageClip& footage, vmedia::FootageSourcePtr pictures, double frameRate,
                                 std::shared_ptr<FootageLog> log);

}  // namespace vshot
