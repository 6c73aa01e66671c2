/*
 * Zeroes a SlotArray's records and aims each refs entry at its own record; a copy's refs would
 * still point into the original.
 */
#include <cstring>

#include "params/effect_settings.h"

namespace vx {

void initSlotArray(SlotArray& slots) {
    std::memset(slots.records, 0, sizeof slots.records);
    for (int index = 0; index < kParamCount; ++index) slots.refs[index] = &slots.records[index];
}

}  // namespace vx
