// Where a frame's build stands, as reported to the host out of kProgressTotal.
#pragma once

#include "hostapi/effect_api.h"

namespace vx {

enum ProgressStage : A_long {
    kDriverDoneProgress = 14,
    kSampledProgress = 47,
    kEmitProgress = 60,
    kCopyProgress = 90,
};
constexpr A_long kProgressTotal = 100;

}  // namespace vx
