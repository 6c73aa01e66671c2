// Threads for the per-pixel work after read-back (the depth-of-field blur).
#pragma once

#include <atomic>
#include <functional>
#include <utility>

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

// Pieces of work that the parts of one runParts share: whichever part is free
// takes the next. Starting a thread costs milliseconds on a busy machine, so
// the parts that are running do the pieces of those still starting. A part only
// ever waits for pieces another part has taken and is doing, so parts run one
// after another (no thread to spare) still finish.
class SharedPieces {
public:
    SharedPieces(int count, std::function<void(int)> piece) : count_(count), piece_(std::move(piece)) {}
    // Does pieces while any are left, then waits until all are done.
    void finishAll();

private:
    const int count_;
    const std::function<void(int)> piece_;
    std::atomic<int> next_{0};
    std::atomic<int> done_{0};
};

}  // namespace vx
