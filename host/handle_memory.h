// The memory behind the effect's handles.
#pragma once

#include <cstddef>
#include <memory>

namespace vhost {

struct BlockRelease {
    std::size_t mapped = 0;  // bytes mapped for the block; 0 when it came from new[]
    void operator()(unsigned char* block) const;
};
using HandleBlock = std::unique_ptr<unsigned char[], BlockRelease>;

// `size` bytes (at least one); throws std::bad_alloc when there is no room or
// the size does not fit the address space.
HandleBlock allocateHandleBlock(unsigned long long size);

}  // namespace vhost
