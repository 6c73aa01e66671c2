// What a shot will hold in memory, worked out from its sizes before anything
// renders, so a shot the machine cannot hold is refused instead of swapping it
// to a halt or being killed halfway.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "composition/footage.h"
#include "shot/memory_room.h"

namespace vshot {

struct ShotSizes {
    long long outputPixels = 0;              // the rendered frame
    std::vector<long long> footagePixels;    // each footage layer's decoded frame
};

// A composition's frame at 1/`downsample` and the first picture of each of its
// footage layers.
ShotSizes shotSizesOf(const CompositionModel& composition, const LayerFootage& footage, int downsample);

// Bytes one rendering process holds: the plug-in and its rasteriser, the
// frame's buffers and every footage layer's decoded pictures.
uint64_t processBytes(const ShotSizes& sizes);
// Bytes a worker of --jobs 2 or more reaches at its peak: workers share the
// cores, and the rasteriser's binned scenes wait on the heap while its threads
// lag behind the drawing thread.
uint64_t workerBytes(const ShotSizes& sizes);
// Bytes the shot holds: one process for `jobs` 1, else `jobs` workers and their parent.
uint64_t shotBytes(const ShotSizes& sizes, int jobs);
// The largest number of jobs that fits in `available` bytes, 0 when not even one.
int largestJobsThatFit(const ShotSizes& sizes, uint64_t available);
// "" when the shot fits in `available` bytes, else the figure, what is there and
// the largest --jobs that fits.
std::string memoryRefusal(const ShotSizes& sizes, int jobs, uint64_t available);
// The same against the room a cgroup leaves, naming it, and against what the
// address-space limit leaves each process.
std::string memoryRefusal(const ShotSizes& sizes, int jobs, const MemoryRoom& room);

}  // namespace vshot
