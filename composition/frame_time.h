// Time in a composition: frames counted from 0 at the composition's start, seconds,
// and the host's time units (frame rate x 100 a second, 100 a frame).
#pragma once

#include "hostapi/effect_api.h"

namespace vshot {

// Host time units per frame; fine enough for motion-blur sub-frames up to quality 20.
constexpr A_long kUnitsPerFrame = 100;

double framesAt(double seconds, double frameRate);
// The composition's own seconds at a time the host gives: the host counts
// round(frame rate x 100) units a second, so at 23.976 frames a second its
// seconds run 0.02 % fast, enough to show the frame before from frame 1 on.
double compositionSeconds(double hostSeconds, double frameRate);
double secondsAt(double frames, double frameRate);
A_long hostTimeOfFrame(int frame);
// The image-sequence frame shown at `seconds`: the composition frame whose span
// holds the time (a time a hair before a frame boundary counts as the boundary),
// offset by the sequence's first frame number.
long long sequenceFrameAt(double seconds, double frameRate, long long firstFrame);
// The same count for footage whose first frame sits at composition frame
// `startFrame`: 0 at the start, negative before it.
long long footageFrameAt(double seconds, double frameRate, double startFrame);

}  // namespace vshot
