#include "host/handle_memory.h"

#include <limits>
#include <new>
#include <utility>

#if !defined(_WIN32)
#include <sys/mman.h>

#include <system_error>
#include <thread>
#endif

#include "host/row_bands.h"

namespace vhost {

namespace {

// Kept blocks: a frame borrows a cell block and a read-back block, motion
// blur and copies a few more.
constexpr std::size_t kMostKeptBlocks = 4;
constexpr std::size_t kMostKeptBytes = std::size_t(1) << 30;

#if !defined(_WIN32)
// Blocks of a frame's cells and read-back run to hundreds of megabytes. No
// huge-page hint: on the build machine (a VM whose kernel clears every page it
// hands out) fresh huge pages cost three to four times as much at first touch
// as small ones, a 1080p Point frame 0.33 s more.
constexpr std::size_t kMappedGrain = std::size_t(2) << 20;
constexpr std::size_t kMappedFrom = 4 * kMappedGrain;

constexpr std::size_t kPageBytes = 4096;
constexpr std::size_t kTouchedPerThread = std::size_t(4) << 20;

// The effect clears every block it borrows, so each page will be touched anyway;
// its first touch makes the kernel find and clear a page. Spread over threads
// the faults of a 100 MB block take a quarter of the time they take on one.
void touchPages(unsigned char* block, std::size_t size) {
    const int threads = workThreads(size, kTouchedPerThread);
    auto touch = [block, size, threads](int part) {
        const std::size_t pages = (size + kPageBytes - 1) / kPageBytes;
        const std::size_t first = pages * std::size_t(part) / std::size_t(threads);
        const std::size_t end = pages * std::size_t(part + 1) / std::size_t(threads);
        for (std::size_t p = first; p < end; ++p) block[p * kPageBytes] = 0;
    };
    std::vector<std::thread> started;
    for (int part = 1; part < threads; ++part) {
        try {
            started.emplace_back(touch, part);
        } catch (const std::system_error&) {
            touch(part);  // no thread to spare: the same pages on this one
        }
    }
    touch(0);
    for (std::thread& t : started) t.join();
}

unsigned char* mapBlock(std::size_t size, std::size_t& mapped) {
    mapped = (size + kMappedGrain - 1) / kMappedGrain * kMappedGrain;
    void* block = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    touchPages(static_cast<unsigned char*>(block), size);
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

HandleBlock SpareBlocks::take(std::size_t size) {
    std::size_t best = blocks_.size();
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        const std::size_t mapped = blocks_[i].get_deleter().mapped;
        if (mapped < size || mapped / 2 > size) continue;
        if (best == blocks_.size() || mapped < blocks_[best].get_deleter().mapped) best = i;
    }
    if (best == blocks_.size()) return HandleBlock(nullptr, BlockRelease{});
    HandleBlock block = std::move(blocks_[best]);
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(best));
    return block;
}

void SpareBlocks::keep(HandleBlock block) {
    const std::size_t mapped = block.get_deleter().mapped;
    if (!block || mapped == 0 || mapped > kMostKeptBytes) return;
    blocks_.push_back(std::move(block));
    while (blocks_.size() > kMostKeptBlocks || keptBytes() > kMostKeptBytes) blocks_.erase(blocks_.begin());
}

std::size_t SpareBlocks::keptBytes() const {
    std::size_t total = 0;
    for (const HandleBlock& b : blocks_) total += b.get_deleter().mapped;
    return total;
}

HandleBlock allocateHandleBlock(unsigned long long requested, SpareBlocks& spares) {
    if (requested > std::numeric_limits<std::size_t>::max()) throw std::bad_alloc();
    const std::size_t size = static_cast<std::size_t>(requested);
#if !defined(_WIN32)
    if (size >= kMappedFrom) {
        if (HandleBlock kept = spares.take(size)) return kept;
        std::size_t mapped = 0;
        unsigned char* block = mapBlock(size, mapped);
        return HandleBlock(block, BlockRelease{mapped});
    }
#else
    (void)spares;  // only mapped blocks are kept
#endif
    return HandleBlock(new unsigned char[size ? size : 1], BlockRelease{});
}

}  // namespace vhost
