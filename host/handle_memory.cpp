#include "host/handle_memory.h"

#include <limits>
#include <new>

#if !defined(_WIN32)
#include <sys/mman.h>
#endif

namespace vhost {

namespace {

#if !defined(_WIN32)
// A frame's cell and read-back blocks run to hundreds of megabytes and are
// written once each: in 4 KB pages their first touch costs the kernel tens of
// thousands of faults, in transparent huge pages a few hundred.
constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;
constexpr std::size_t kMappedFrom = 4 * kHugePageBytes;

unsigned char* mapHuge(std::size_t size, std::size_t& mapped) {
    mapped = (size + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    void* block = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
    ::madvise(block, mapped, MADV_HUGEPAGE);  // a hint: without it the block still works
#endif
    return static_cast<unsigned char*>(block);
}
#endif

}  // namespace

void BlockRelease::operator()(unsigned char* block) const {
#if !defined(_WIN32)
    if (mapped) {
        ::munmap(block, mapped);
        return;
    }
#endif
    delete[] block;
}

HandleBlock allocateHandleBlock(unsigned long long requested) {
    if (requested > std::numeric_limits<std::size_t>::max()) throw std::bad_alloc();
    const std::size_t size = static_cast<std::size_t>(requested);
#if !defined(_WIN32)
    if (size >= kMappedFrom) {
        std::size_t mapped = 0;
        unsigned char* block = mapHuge(size, mapped);
        return HandleBlock(block, BlockRelease{mapped});
    }
#endif
    return HandleBlock(new unsigned char[size ? size : 1], BlockRelease{});
}

}  // namespace vhost
