/*
 * Hands the parameters that checkoutAllParams() took back to the host, over the same index range.
 */
#include "params/effect_settings.h"

namespace vx {

void checkinAllParams(PF_InData* inData, PF_ParamDef** slots) {
    for (int index = kFirstCheckoutIndex; index <= kLastCheckoutIndex; ++index) PF_CHECKIN_PARAM(inData, slots[index]);
}

}  // namespace vx
