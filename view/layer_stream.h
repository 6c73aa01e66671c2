// Reading one stream of a camera or light layer at a composition time. A query
// the host refuses reads as the caller's neutral value, never as whatever the
// host may have left in the result.
#pragma once

#include "hostapi/suites.h"

namespace vx {

struct LayerStreamReader {
    const AEGP_StreamSuite4* suite;
    AEGP_LayerH layer;
    A_Time compTime;

    // Leaves `value` as it was when the host refuses the query.
    bool read(AEGP_LayerStream which, AEGP_StreamVal2& value) const;

    double oneD(AEGP_LayerStream which, double neutral) const;
    AEGP_ThreeDVal threeD(AEGP_LayerStream which, AEGP_ThreeDVal neutral) const;
    AEGP_ColorVal color(AEGP_LayerStream which, AEGP_ColorVal neutral) const;
};

}  // namespace vx
