// A render taken apart: the render driver's and the scene build's steps run in
// their order through the effect's own functions, each timed and followed by a
// reading of resident memory, to show where a frame's time and memory go.
#pragma once

#include "params/choices.h"

using namespace vx;

namespace benchrender {

constexpr int kMaxStages = 20;

// Plain data, so a child process can hand it back through a pipe.
struct StageProfile {
    int count = 0;
    char names[kMaxStages][48] = {};
    double ms[kMaxStages] = {};
    double residentMB[kMaxStages] = {};  // VmRSS after the stage
    double startMB = 0;                  // VmRSS before the first stage
    double peakMB = 0;                   // VmHWM after the last stage
    bool ok = false;
    char failure[160] = {};
};

// One staged frame of `objectType` on the benchmark's source, in this process.
// Without `useList` the primitives are drawn as they are emitted instead of
// being compiled into the scene list and called once: what a frame without
// copies would cost if it skipped the list.
StageProfile profileStages(ObjectType objectType, bool useList);

}  // namespace benchrender
