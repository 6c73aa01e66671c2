// Grid and sampled sizes, sampling steps, the cell buffer and the generator.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "hostapi/suites.h"
#include "scene/point_grid.h"
#include "scene/random.h"

using namespace vx;

namespace {

// Checks the arithmetic that sizes the cell grid and its buffer, the random generator's sequence
// and the handle class that owns the buffer. The sizing tests compare tables of inputs with
// results, including cases that overflow. The handle tests replace the host's handle functions
// with a counting fake, whose state is static and so must be reset at the start of each such test.
struct GeometryCase {
    A_long width, height, stepX, stepY;
    A_long gridColumns, gridRows, sampledColumns, sampledRows;
};

TEST(GridGeometry, SizesFollowTheSteps) {
    // Grid sizes are size / step + 1 and sampled sizes (size - 1) / step, in whole numbers: 100 by
    // 10 gives 11 and 9. When no row is sampled the column count is 0 too, while missing columns
    // leave the row count standing.
    const GeometryCase cases[] = {
        {100, 50, 10, 5, 11, 11, 9, 9},
        {100, 50, 1, 1, 101, 51, 99, 49},     // step 1: all but the last column and row
        {10, 50, 10, 5, 2, 11, 0, 9},         // no wider than the step: rows without cells
        {100, 5, 10, 5, 11, 2, 0, 0},         // no taller than the step
        {9, 9, 10, 10, 1, 1, 0, 0},
        {11, 11, 10, 10, 2, 2, 1, 1},
        {1920, 1080, 1, 1, 1921, 1081, 1919, 1079},
    };
    for (const GeometryCase& c : cases) {
        GridGeometry g;
        ASSERT_TRUE(gridGeometryFor(c.width, c.height, c.stepX, c.stepY, g)) << c.width << "x" << c.height;
        EXPECT_EQ(g.gridColumns, c.gridColumns) << c.width << "x" << c.height;
        EXPECT_EQ(g.gridRows, c.gridRows) << c.width << "x" << c.height;
        EXPECT_EQ(g.sampledColumns, c.sampledColumns) << c.width << "x" << c.height;
        EXPECT_EQ(g.sampledRows, c.sampledRows) << c.width << "x" << c.height;
    }
}

TEST(GridGeometry, CellBufferIs48BytesPerCellWithoutOverflow) {
    EXPECT_EQ(pointGridBytes(11, 11), 5808u);
    // 65536 x 65536 cells overflow 32 bits but not 64.
    if (sizeof(std::size_t) >= 8) {
        // The first cast makes the product 64 bits wide; two plain ints of 65536 would overflow
        // before the comparison.
        EXPECT_EQ(pointGridBytes(65536, 65536), A_u_longlong(65536) * 65536 * 48);
    }
    EXPECT_EQ(pointGridBytes(0, 10), 0u);
    EXPECT_EQ(pointGridBytes(-3, 10), 0u);

    GridGeometry g;
    const A_long most = std::numeric_limits<A_long>::max();
    // The grid has one column more than the width holds steps, and the largest A_long plus 1 does
    // not fit.
    EXPECT_FALSE(gridGeometryFor(most, 10, 1, 1, g)) << "columns overflow 32 bits";
    if (sizeof(std::size_t) < 8) {
        EXPECT_FALSE(gridGeometryFor(65535, 65535, 1, 1, g));
    }
}

TEST(GridGeometry, StepsBelowOnePixelSampleEveryPixel) {
    const struct {
        float slider;
        A_long step;
    } cases[] = {{0.0f, 1}, {0.5f, 1}, {-3.0f, 1}, {1.0f, 1}, {1.9f, 1}, {5.0f, 5}, {9.99f, 9}, {1000.0f, 1000}};
    // The slider loses its fraction and is then held to at least 1: 9.99 gives 9, while 0.5 and -3
    // give 1.
    for (const auto& c : cases) EXPECT_EQ(samplingStep(c.slider), c.step) << c.slider;
}

TEST(RandomGenerator, FollowsItsRecurrenceFromSeed12020) {
    RandomGenerator random;
    random.seed(12020);
    // state = state x 214013 + 2531011 (mod 2^32), value = bits 16..30
    const int expected[] = {6522, 32108, 19875, 332, 28695, 25170};
    // The first step gives 12020 x 214013 + 2531011 = 2574967271; shifted down 16 bits that is
    // 39290, and without its top bit 6522.
    for (int value : expected) EXPECT_EQ(random.next(), value);

    random.seed(12020);
    EXPECT_FLOAT_EQ(random.draw(), 6522.0f / 32767.0f);
    random.seed(12020);
    std::vector<int> again;
    for (int k = 0; k < 6; ++k) again.push_back(random.next());
    EXPECT_EQ(again, std::vector<int>(std::begin(expected), std::end(expected)));
}

// A host whose handles can be refused or left unlockable.
struct FakeHandles {
    static inline int allocated = 0, disposed = 0, locked = 0, unlocked = 0;
    static inline bool lockFails = false;
    static inline std::vector<unsigned char> block;
    static inline void* address = nullptr;

    static PF_Handle newHandle(A_u_longlong size) {
        ++allocated;
        // Filled with a pattern so that the zeros found after allocate() must have been written by
        // it.
        block.assign(size, 0xAB);
        address = block.data();
        return &address;
    }
    static void* lock(PF_Handle) {
        if (lockFails) return nullptr;
        ++locked;
        return address;
    }
    static void unlock(PF_Handle) { ++unlocked; }
    static void dispose(PF_Handle) { ++disposed; }
    static A_u_longlong size(PF_Handle) { return block.size(); }
    static void reset(bool failLock) {
        allocated = disposed = locked = unlocked = 0;
        lockFails = failLock;
    }
};

const PF_HandleSuite1 kFakeSuite{FakeHandles::newHandle, FakeHandles::lock, FakeHandles::unlock,
                                 FakeHandles::dispose, FakeHandles::size};

TEST(PointGridHandle, SlicesAZeroedBlockAndReleasesItOnce) {
    FakeHandles::reset(false);
    GridGeometry geometry;
    ASSERT_TRUE(gridGeometryFor(100, 50, 10, 5, geometry));
    {
        PointGridHandle handle(&kFakeSuite);
        PointGrid grid;
        ASSERT_EQ(handle.allocate(geometry, grid), PF_Err_NONE);
        ASSERT_EQ(FakeHandles::block.size(), 5808u);
        const std::size_t n = 121;
        auto* base = reinterpret_cast<float*>(FakeHandles::block.data());
        EXPECT_EQ(grid.posX, base);
        EXPECT_EQ(grid.posY, base + n);
        EXPECT_EQ(grid.posZ, base + 2 * n);
        EXPECT_EQ(grid.blue, base + 3 * n);
        EXPECT_EQ(grid.green, base + 4 * n);
        EXPECT_EQ(grid.red, base + 5 * n);
        EXPECT_EQ(grid.opacity, base + 6 * n);
        EXPECT_EQ(grid.scratch, base + 7 * n);
        EXPECT_EQ(grid.phaseOffsets, base + 8 * n);
        // phaseOffsets takes three floats a cell, planes 8 to 10, so driver starts at plane 11.
        EXPECT_EQ(grid.driver, base + 11 * n);
        for (unsigned char byte : FakeHandles::block) ASSERT_EQ(byte, 0);
        handle.release();
        // The second call, and the end of the scope after it, must not dispose or unlock again.
        handle.release();
    }
    EXPECT_EQ(FakeHandles::allocated, 1);
    EXPECT_EQ(FakeHandles::disposed, 1);
    EXPECT_EQ(FakeHandles::locked, 1);
    EXPECT_EQ(FakeHandles::unlocked, 1);
}

TEST(PointGridHandle, AHandleThatWillNotLockIsDisposedAndFails) {
    FakeHandles::reset(true);
    GridGeometry geometry;
    ASSERT_TRUE(gridGeometryFor(100, 50, 10, 5, geometry));
    PointGridHandle handle(&kFakeSuite);
    PointGrid grid;
    // The block was allocated before the lock failed, so allocate() has to give it back itself;
    // the handle object is still alive when the counts are read.
    EXPECT_EQ(handle.allocate(geometry, grid), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_FALSE(handle.allocated());
    EXPECT_EQ(FakeHandles::allocated, 1);
    EXPECT_EQ(FakeHandles::disposed, 1);
    EXPECT_EQ(FakeHandles::unlocked, 0);
}

}  // namespace
