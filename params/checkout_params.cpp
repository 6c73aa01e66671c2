#include <cstring>

#include "params/effect_settings.h"

namespace vx {

void checkoutAllParams(PF_InData* inData, PF_ParamDef** slots) {
    for (int index = kFirstCheckoutIndex; index <= kLastCheckoutIndex; ++index) {
        std::memset(slots[index], 0, sizeof(PF_ParamDef));
        // The caller moves current_time between calls, so read the times afresh.
        PF_CHECKOUT_PARAM(inData, index, inData->current_time, inData->local_time_step, inData->time_scale,
                          slots[index]);
    }
}

}  // namespace vx
