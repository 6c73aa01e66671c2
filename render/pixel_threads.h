// Threads for the per-pixel work after read-back (the depth-of-field blur).
#pragma once

#include <functional>

namespace vx {

// As many threads as llvmpipe draws with: LP_NUM_THREADS where it is set (0,
// drawing on the calling thread only, gives 1), else the cores this process may
// run on. A shot's workers share the cores through that variable.
int pixelThreads();

// Runs part(0) .. part(count - 1) at the same time, the last on the calling
// thread, and returns when all have ended. A part whose thread cannot be
// started runs on the calling thread instead; an exception thrown by a part is
// thrown again here once all have ended.
void runParts(int count, const std::function<void(int)>& part);

}  // namespace vx
