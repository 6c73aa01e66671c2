/*
 * Passes every stream query through read(), while the typed readers preload the caller's neutral
 * value and ignore the outcome, since a refusal leaves that value in place.
 */
#include "view/layer_stream.h"

namespace vx {

bool LayerStreamReader::read(AEGP_LayerStream which, AEGP_StreamVal2& value) const {
    // The host writes into a copy, so a failed call that has already changed the result cannot
    // reach the caller's value.
    AEGP_StreamVal2 result = value;
    AEGP_StreamType type = AEGP_StreamType_NO_DATA;
    A_Err err = suite->AEGP_GetLayerStreamValue(layer, which, AEGP_LTimeMode_CompTime, &compTime, false, &result, &type);
    if (err != 0) return false;
    value = result;
    return true;
}

double LayerStreamReader::oneD(AEGP_LayerStream which, double neutral) const {
    AEGP_StreamVal2 value{};
    value.one_d = neutral;
    read(which, value);
    return value.one_d;
}

AEGP_ThreeDVal LayerStreamReader::threeD(AEGP_LayerStream which, AEGP_ThreeDVal neutral) const {
    AEGP_StreamVal2 value{};
    value.three_d = neutral;
    read(which, value);
    return value.three_d;
}

AEGP_ColorVal LayerStreamReader::color(AEGP_LayerStream which, AEGP_ColorVal neutral) const {
    AEGP_StreamVal2 value{};
    value.color = neutral;
    read(which, value);
    return value.color;
}

}  // namespace vx
