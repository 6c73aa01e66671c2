#pragma once

#include "core/locked_handle.h"
#include "hostapi/effect_api.h"

namespace vx {

// The per-pass cell buffers: one host handle of 48 bytes per grid cell, sliced
// into ten float arrays.
struct PointGrid {
    float* posX = nullptr;
    float* posY = nullptr;
    float* posZ = nullptr;
    float* blue = nullptr;
    float* green = nullptr;
    float* red = nullptr;
    float* opacity = nullptr;
    float* scratch = nullptr;
    float* phaseOffsets = nullptr;  // 3 per cell
    float* driver = nullptr;

    A_long gridColumns = 0;
    A_long gridRows = 0;
    A_long sampledColumns = 0;
    A_long sampledRows = 0;
};

constexpr int kPointGridBytesPerCell = 48;

// Steps and grid of one pass, worked out before anything is allocated.
struct GridGeometry {
    A_long gridColumns = 0;
    A_long gridRows = 0;
    A_long sampledColumns = 0;
    A_long sampledRows = 0;
};

// A downsample slider as a sampling step. A failed checkout leaves the slider at
// 0, so anything below one pixel samples every pixel.
A_long samplingStep(float slider);

// Grid and sampled sizes of a source of `width` x `height` pixels; false when the
// grid does not fit in 32-bit counts or its buffer in memory.
bool gridGeometryFor(A_long width, A_long height, A_long stepX, A_long stepY, GridGeometry& geometry);

// Bytes of the cell buffer for n cells; 0 when that does not fit in memory.
A_u_longlong pointGridBytes(A_long gridColumns, A_long gridRows);

// Owns the host handle behind a PointGrid: allocated and locked by allocate,
// unlocked and disposed by release or, at the latest, by the destructor.
class PointGridHandle {
public:
    explicit PointGridHandle(const PF_HandleSuite1* suite) : suite_(suite), block_(suite) {}
    PointGridHandle(const PointGridHandle&) = delete;
    PointGridHandle& operator=(const PointGridHandle&) = delete;

    // Allocates, locks and zero-fills the buffer of the grid and slices it into
    // `grid`'s arrays. 512 when the size does not fit or the host gives no
    // handle or no lock; nothing stays allocated then.
    PF_Err allocate(const GridGeometry& geometry, PointGrid& grid);
    // Unlocks and disposes the handle, if any; safe to repeat.
    void release();
    bool allocated() const { return block_.handle() != nullptr; }

private:
    const PF_HandleSuite1* suite_;
    LockedHandle block_;
};

}  // namespace vx
