// Passes over a picture's rows spread over threads. A fresh picture's pages are
// cleared by the kernel at first touch, which costs as much as the pass itself:
// spread over threads, both take a fraction of the time.
#pragma once

#include <cstddef>
#include <functional>

namespace vhost {

// Threads for `bytes` of work, at least `bytesPerThread` each: llvmpipe's thread
// count where set (a shot's workers share the cores so), else the cores the
// process may run on, at most 8; 1 where the build has no threads.
int workThreads(std::size_t bytes, std::size_t bytesPerThread);

// work(first, end) for bands of rows covering 0 to `rows`, each band on a thread
// of its own; every band written by one call, so a pass gives the same bytes
// however many threads run it. The first exception thrown is rethrown here.
void forRowBands(int rows, std::size_t bytesPerRow, const std::function<void(int first, int end)>& work);

}  // namespace vhost
