#include "host/process_memory.h"

#include <cstdlib>  // defines __GLIBC__ where it is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vhost {

#if defined(__GLIBC__)
namespace {

// Free memory at the top of the heap is given back only beyond this: most of
// what a frame's small blocks (llvmpipe's scene bins, the draw module's
// vertices) free stays for the next frame. Larger keeps more (256 MB: a point
// shot faults a quarter as often) but holds a shot's resident memory at its
// worst frame's peak; at this size it stays where it was between frames.
constexpr int kTrimThreshold = 64 << 20;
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
