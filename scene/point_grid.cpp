/*
 * Sizes the grid of a pass and slices one zero-filled host block into its per-cell arrays. The
 * geometry is worked out first, in 64-bit arithmetic, and allocation then relies on its counts.
 * The grid receives plain pointers into the block, so they are valid only until the handle is
 * released or allocated again.
 */
#include "scene/point_grid.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "core/check.h"
#include "hostapi/suites.h"

namespace vx {

A_long samplingStep(float slider) {
    // The negated test also sends NaN to 1. Fractions are cut off: 2.9 gives 2.
    if (!(slider >= 1.0f)) return 1;
    return static_cast<A_long>(slider);
}

namespace {

// How many of 0, step, 2 x step, ... lie below extent − step.
A_long visitedSamples(A_long extent, A_long step) {
    if (extent - static_cast<std::int64_t>(step) <= 0) return 0;
    // Extent 100 and step 10 give 99 / 10 = 9 samples, 0 to 80; extent 105 gives 10, 0 to 90.
    return (extent - 1) / step;
}

}  // namespace

bool gridGeometryFor(A_long width, A_long height, A_long stepX, A_long stepY, GridGeometry& geometry) {
    // Steps must be at least 1, as samplingStep returns them. Width 100 with step 10 makes 11
    // columns of which 9 are sampled, so a sampled cell has a right and a lower neighbour in the
    // buffer.
    const std::int64_t columns = static_cast<std::int64_t>(width) / stepX + 1;
    const std::int64_t rows = static_cast<std::int64_t>(height) / stepY + 1;
    if (columns < 1 || rows < 1 || columns > std::numeric_limits<A_long>::max() ||
        rows > std::numeric_limits<A_long>::max()) {
        return false;
    }
    geometry.gridColumns = static_cast<A_long>(columns);
    geometry.gridRows = static_cast<A_long>(rows);
    geometry.sampledRows = visitedSamples(height, stepY);
    geometry.sampledColumns = geometry.sampledRows > 0 ? visitedSamples(width, stepX) : 0;
    return pointGridBytes(geometry.gridColumns, geometry.gridRows) != 0;
}

A_u_longlong pointGridBytes(A_long gridColumns, A_long gridRows) {
    if (gridColumns < 1 || gridRows < 1) return 0;
    // Both factors fit in 31 bits, so the product fits in 64.
    const std::uint64_t cells = static_cast<std::uint64_t>(gridColumns) * static_cast<std::uint64_t>(gridRows);
    // Checked by division before multiplying, so the byte count cannot wrap.
    if (cells > std::numeric_limits<std::size_t>::max() / kPointGridBytesPerCell) return 0;
    return cells * kPointGridBytesPerCell;
}

PF_Err PointGridHandle::allocate(const GridGeometry& geometry, PointGrid& grid) {
    release();
    const A_u_longlong bytes = pointGridBytes(geometry.gridColumns, geometry.gridRows);
    if (bytes == 0 || !suite_) return PF_Err_INTERNAL_STRUCT_DAMAGED;

    void* block = block_.allocate(bytes);
    if (!block) {
        release();
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }

    // Cell i has the same index in each array except phaseOffsets, where it starts at 3 * i. For
    // 11 x 6 cells n is 66: phaseOffsets starts at float 528, driver at 726, and the block ends at
    // 792.
    const std::size_t n = static_cast<std::size_t>(geometry.gridColumns) * static_cast<std::size_t>(geometry.gridRows);
    float* cells = static_cast<float*>(block);
    grid.posX = cells;
    grid.posY = cells + n;
    grid.posZ = cells + 2 * n;
    grid.blue = cells + 3 * n;
    grid.green = cells + 4 * n;
    grid.red = cells + 5 * n;
    grid.opacity = cells + 6 * n;
    grid.scratch = cells + 7 * n;
    grid.phaseOffsets = cells + 8 * n;
    grid.driver = cells + 11 * n;
    static_assert(kPointGridBytesPerCell == 12 * sizeof(float), "ten arrays, phase offsets three floats a cell");
    VX_DCHECK_EQ(12 * n * sizeof(float), static_cast<std::size_t>(bytes));
    grid.gridColumns = geometry.gridColumns;
    grid.gridRows = geometry.gridRows;
    grid.sampledColumns = geometry.sampledColumns;
    grid.sampledRows = geometry.sampledRows;
    return PF_Err_NONE;
}

void PointGridHandle::release() { block_.reset(); }

}  // namespace vx
