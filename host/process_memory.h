// How the C heap of a render process behaves from frame to frame.
#pragma once

namespace vhost {

// Called once at the start of a process that renders (before its first
// frame; workers forked later inherit it). Memory the C heap grew to is kept
// for the next frame instead of given back to the kernel the moment the top
// of the heap is free: Mesa makes its per-frame memory afresh on every render
// (the effect creates its context every time), and on a VM whose kernel clears
// every page it hands out, giving those pages back and faulting them in again
// costs more than the drawing it serves. A no-op where the C library is not glibc.
void keepHeapBetweenFrames();

}  // namespace vhost
