#include "shot/memory_estimate.h"

#include <algorithm>
#include <cstdio>

#include "media/media_error.h"

namespace vshot {
namespace {

// Measured peaks of whole processes: about 150 MB before the frame; 16 bytes a
// pixel of the rendered frame (host buffers, the rasteriser's colour and depth);
// 48 a pixel of the largest footage picture (the layer the effect samples, its
// cells and the copies the host makes of it); 8 a pixel of every footage layer
// (decoded, then premultiplied). 1080p Point 295 MB (316 estimated), 3840 x 2160
// 717 (747), a 4000 x 4000 H.264 clip 1355 (1302), a 4000 x 4000 composition of a
// 720 x 480 layer 393 (424), examples/dolly.json 178 a process (178).
constexpr uint64_t kProcessBase = 150ull << 20;
constexpr uint64_t kBytesPerOutputPixel = 16;
constexpr uint64_t kBytesPerLargestFootagePixel = 48;
constexpr uint64_t kBytesPerFootagePixel = 8;
// A worker's peak over one process's: dolly workers at --jobs 15 on a loaded
// machine reached 613 MB (their heap holding llvmpipe's waiting scenes, back to
// about 160 MB between frames) against the 185 MB one process is estimated at.
constexpr uint64_t kWorkerPeakTimesTwo = 7;

std::string amount(uint64_t bytes) {
    char text[32];
    if (bytes < 1'000'000'000) std::snprintf(text, sizeof text, "%.0f MB", double(bytes) / 1e6);
    else std::snprintf(text, sizeof text, "%.1f GB", double(bytes) / 1e9);
    return text;
}

}  // namespace

ShotSizes shotSizesOf(const CompositionModel& composition, const LayerFootage& footage, int downsample) {
    const long long ds = std::max(1, downsample);
    ShotSizes sizes;
    sizes.outputPixels = ((composition.width + ds - 1) / ds) * ((composition.height + ds - 1) / ds);
    for (size_t i = 0; i < composition.layers.size() && i < footage.size(); ++i) {
        const LayerEntry& layer = composition.layers[i];
        if (layer.type != LayerType::Footage || !footage[i]) continue;
        for (long long number : {layer.footage.firstFrame, 0LL}) {
            try {
                const vmedia::PictureSize size = footage[i]->probe(number);
                sizes.footagePixels.push_back((long long)size.width * size.height);
                break;
            } catch (const vmedia::ReadError&) {
                // Not a frame of this footage: try the first.
            }
        }
    }
    return sizes;
}

uint64_t processBytes(const ShotSizes& sizes) {
    long long largest = 0, footage = 0;
    for (long long p : sizes.footagePixels) {
        largest = std::max(largest, p);
        footage += p;
    }
    return kProcessBase + kBytesPerOutputPixel * uint64_t(sizes.outputPixels) +
           kBytesPerLargestFootagePixel * uint64_t(largest) + kBytesPerFootagePixel * uint64_t(footage);
}

uint64_t workerBytes(const ShotSizes& sizes) { return processBytes(sizes) * kWorkerPeakTimesTwo / 2; }

// The parent holds what a process does: it reads footage and assembles video.
uint64_t shotBytes(const ShotSizes& sizes, int jobs) {
    if (jobs <= 1) return processBytes(sizes);
    return workerBytes(sizes) * uint64_t(jobs) + processBytes(sizes);
}

int largestJobsThatFit(const ShotSizes& sizes, uint64_t available) {
    const uint64_t one = processBytes(sizes);
    if (one > available) return 0;
    const uint64_t workers = (available - one) / workerBytes(sizes);
    return workers < 2 ? 1 : int(std::min<uint64_t>(workers, 1u << 20));
}

std::string memoryRefusal(const ShotSizes& sizes, int jobs, uint64_t available) {
    return memoryRefusal(sizes, jobs, MemoryRoom{available});
}

namespace {

// Each worker is a process of its own with the whole address-space limit.
std::string addressSpaceRefusal(const ShotSizes& sizes, int jobs, uint64_t left) {
    const uint64_t largest = jobs > 1 ? workerBytes(sizes) : processBytes(sizes);
    if (left == 0 || largest <= left) return "";
    std::string text = "each process rendering the shot needs about " + amount(largest) + " of memory";
    if (jobs > 1) text += " (a worker of --jobs " + std::to_string(jobs) + " at its peak)";
    text += ", and the address-space limit (ulimit -v) leaves it " + amount(left) + "; ";
    if (jobs > 1 && processBytes(sizes) <= left) return text + "use --jobs 1, or raise the limit";
    return text + "raise the limit, or render it smaller (--downsample, or a smaller composition and footage)";
}

}  // namespace

std::string memoryRefusal(const ShotSizes& sizes, int jobs, const MemoryRoom& room) {
    const uint64_t available = room.bytes;
    if (available == 0 || shotBytes(sizes, jobs) <= available) return addressSpaceRefusal(sizes, jobs, room.perProcess);
    const int fits = largestJobsThatFit(sizes, available);
    std::string text = "the shot needs about " + amount(shotBytes(sizes, jobs)) + " of memory";
    if (jobs > 1)
        text += " (--jobs " + std::to_string(jobs) + ": " + std::to_string(jobs) + " workers of " +
                amount(workerBytes(sizes)) + " at their peak and their parent of " + amount(processBytes(sizes)) + ")";
    text += ", and " + room.holder + (room.limit ? " (its limit " + amount(room.limit) + ")" : "") + " has " +
            amount(available) + " free; ";
    if (fits > 0) return text + "use --jobs " + std::to_string(fits) + " or fewer";
    return text + "render it smaller (--downsample, or a smaller composition and footage)";
}

}  // namespace vshot
