/*
 * Turns a footage clip into a function from composition time to picture. A still is fetched once,
 * up front; changing footage has its time mapped to a frame number, which is looked up in a small
 * cache and decoded on a miss.
 */
#include "shot/footage.h"

#include <deque>
#include <utility>

#include "media/frame_mapping.h"
#include "media/media_error.h"
#include "shot/frame_time.h"

namespace vshot {

namespace {

// Sub-frames of one frame ask for the same picture, and at a full shutter for the
// next one too; a few decoded frames cover that.
constexpr size_t kCachedFrames = 3;

struct SequenceCache {
    std::deque<std::pair<long long, vhost::ImagePtr>> frames;  // most recent first
};

}  // namespace

long long footageNumberAt(const FootageClip& footage, double seconds, double frameRate) {
    const double ownRate = footage.pictures->ownFrameRate();
    // Footage with a rate of its own ignores the composition's frame rate and firstFrame.
    if (ownRate > 0) return vmedia::videoFrameAt(seconds, 0, vmedia::rateFromNumber(ownRate));
    return sequenceFrameAt(seconds, frameRate, footage.firstFrame);
}

vhost::FootageFn footageFunction(const FootageClip& footage, double frameRate, std::shared_ptr<FootageLog> log) {
    if (!footage.pictures->changesOverTime()) {
        vhost::ImagePtr still = footage.pictures->frameAt(0);
        return [still](double) { return still; };
    }
    // Held by shared pointer, so copies of the returned function use one cache.
    auto cache = std::make_shared<SequenceCache>();
    const vmedia::FootageSourcePtr pictures = footage.pictures;
    return [cache, footage, pictures, frameRate, log](double seconds) -> vhost::ImagePtr {
        const long long number = footageNumberAt(footage, seconds, frameRate);
        for (auto it = cache->frames.begin(); it != cache->frames.end(); ++it) {
            if (it->first != number) continue;
            // Copied before the erase, which would leave `it` dangling.
            auto hit = *it;
            cache->frames.erase(it);
            cache->frames.push_front(hit);
            return hit.second;
        }
        try {
            vhost::ImagePtr image = pictures->frameAt(number);
            cache->frames.emplace_front(number, image);
            // Drops the least recently used: with 5, 4, 3 cached, asking for 4 gives 4, 5, 3, and
            // then 6 pushes out 3.
            if (cache->frames.size() > kCachedFrames) cache->frames.pop_back();
            return image;
        } catch (const vmedia::ReadError& e) {
            // A failure is not cached, so asking for the frame again retries the read and logs
            // again.
            if (log) log->problems.push_back(e.what());
            return nullptr;
        }
    };
}

}  // namespace vshot
