// The memory behind the effect's handles.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace vhost {

struct BlockRelease {
    std::size_t mapped = 0;  // bytes mapped for the block; 0 when it came from new[]
    void operator()(unsigned char* block) const;
};
using HandleBlock = std::unique_ptr<unsigned char[], BlockRelease>;

// Large blocks given back, kept for the next frame's requests of about the same
// size: a fresh block costs the kernel a fault and a cleared page for every
// 4 KB of it at first touch, on every frame. A kept block holds what the last
// user left in it; the effect clears what it borrows.
class SpareBlocks {
public:
    // A kept block of `size` bytes or more, at most twice that; else empty.
    HandleBlock take(std::size_t size);
    // Keeps a mapped block, dropping the oldest beyond the bounds; others are freed.
    void keep(HandleBlock block);
    std::size_t keptBytes() const;

private:
    std::vector<HandleBlock> blocks_;  // oldest first
};

// `size` bytes (at least one), from `spares` where one fits; throws
// std::bad_alloc when there is no room or the size does not fit the address space.
HandleBlock allocateHandleBlock(unsigned long long size, SpareBlocks& spares);

}  // namespace vhost
