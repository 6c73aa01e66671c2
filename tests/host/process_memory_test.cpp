// The C heap of a render process: what a frame frees stays for the next one,
// frame-sized blocks still go back to the kernel.
#include "host/process_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>

namespace {

// Under AddressSanitizer malloc is its allocator's, not glibc's.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kGlibcHeap = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kGlibcHeap = false;
#else
constexpr bool kGlibcHeap = true;
#endif
#else
constexpr bool kGlibcHeap = true;
#endif

// Each test runs in a process of its own (ctest), so the setting made here
// does not leak into other tests.
class KeptHeap : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kGlibcHeap) GTEST_SKIP() << "the heap is the sanitizer's";
        vhost::keepHeapBetweenFrames();
    }
};

std::size_t heapBytes() { return mallinfo2().arena; }
std::size_t mappedBytes() { return mallinfo2().hblkhd; }

// llvmpipe's scene bins and the draw module's vertex batches are blocks of
// tens of kilobytes, freed at the end of every frame.
TEST_F(KeptHeap, SmallBlocksFreedByAFrameStayWithTheProcess) {
    constexpr std::size_t kBlocks = 512, kBlock = 64 << 10;  // 32 MB
    std::vector<void*> frame;
    for (std::size_t i = 0; i < kBlocks; ++i) {
        frame.push_back(std::malloc(kBlock));
        std::memset(frame.back(), 1, kBlock);
    }
    const std::size_t peak = heapBytes();
    ASSERT_GE(peak, kBlocks * kBlock);
    for (void* p : frame) std::free(p);
    EXPECT_EQ(heapBytes(), peak) << "the freed top of the heap went back to the kernel";
}

// A frame's buffers are megabytes; kept in the heap they would hold its peak.
TEST_F(KeptHeap, FrameSizedBlocksStayMappingsOfTheirOwn) {
    constexpr std::size_t kBlock = 8 << 20;
    for (int frame = 0; frame < 3; ++frame) {
        const std::size_t before = mappedBytes();
        void* block = std::malloc(kBlock);
        ASSERT_NE(block, nullptr);
        EXPECT_GE(mappedBytes(), before + kBlock) << "frame " << frame << ": the block came from the heap";
        std::free(block);
        EXPECT_EQ(mappedBytes(), before) << "frame " << frame;
    }
}

}  // namespace
#endif
