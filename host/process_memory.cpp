#include "host/process_memory.h"

#include <cstdlib>  // defines __GLIBC__ where it is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vhost {

#if defined(__GLIBC__)
namespace {

// Free memory at the top of the heap is given back only beyond this: a frame's
// churn of small blocks (llvmpipe's scene bins, the draw module's vertices)
// stays with the process, so resident memory holds at its first frame's peak.
constexpr int kTrimThreshold = 256 << 20;
// glibc's default; fixed because setting the trim threshold stops glibc from
// raising it as large blocks are freed. Blocks from here up (frame-sized
// buffers) remain mappings of their own and are unmapped when freed, so
// keeping the heap does not keep them.
constexpr int kMmapThreshold = 128 << 10;

}  // namespace

void keepHeapBetweenFrames() {
    ::mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    ::mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}
#else
void keepHeapBetweenFrames() {}
#endif

}  // namespace vhost
