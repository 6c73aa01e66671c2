// Peak resident memory of one render; run it in a child of its own
// (render_child.h) so that nothing done before counts towards the peak.
#pragma once

#include "params/choices.h"

using namespace vx;

namespace benchrender {

// Plain data, so a child process can hand it back through a pipe.
struct PeakMemory {
    bool measured = false;
    double setUpMB = 0;  // VmHWM with the scene set up, before the render
    double peakMB = 0;   // VmHWM after the render
    double renderMs = 0;
    int err = 0;         // the render's PF_Err
    char failure[160] = {};
};

// Sets up the effect for `objectType`, renders one frame and reads the peak.
PeakMemory measureRenderPeak(ObjectType objectType);

// VmHWM (peak) and VmRSS (now) of this process in MB; 0 when unreadable.
double peakResidentMB();
double residentMB();

}  // namespace benchrender
