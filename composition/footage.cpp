/*
 * Opens the footage of a composition's layers and turns composition times into pictures.
 * openFootage gives one source per layer; footageFunction wraps a source in a function of time,
 * which finds the file number through sequenceNumberAt, looks in a small cache and decodes on a
 * miss. A read error during such a call becomes a log entry and a null picture.
 */
#include "composition/footage.h"

#include <deque>
#include <utility>

#include "composition/frame_time.h"
#include "media/frame_mapping.h"
#include "media/media_error.h"
#include "media/video_files.h"

namespace vshot {

namespace {

// Sub-frames of one frame ask for the same picture, and at a full shutter for the
// next one too; a few decoded frames cover that.
constexpr size_t kCachedFrames = 3;

struct SequenceCache {
    std::deque<std::pair<long long, vhost::ImagePtr>> frames;  // most recent first
};

}  // namespace

// For a still or a video, files.before is the whole path and also the cache key; a sequence
// bypasses the cache and is opened on each call.
vmedia::FootageSourcePtr openClip(const FootageClip& clip, vmedia::FootageCache& cache) {
    switch (clip.kind) {
        case FootageClip::Kind::Sequence: return vmedia::openImageSequence(clip.files);
        case FootageClip::Kind::Video:
            return cache.get(clip.files.before, [&clip] { return vmedia::openVideo(clip.files.before); });
        case FootageClip::Kind::Still: break;
    }
    return cache.get(clip.files.before, [&clip] { return vmedia::openStill(clip.files.before); });
}

LayerFootage openFootage(const CompositionModel& composition, vmedia::FootageCache& cache) {
    LayerFootage footage;
    for (const LayerEntry& layer : composition.layers)
        footage.push_back(layer.type == LayerType::Footage ? openClip(layer.footage, cache) : nullptr);
    return footage;
}

long long sequenceNumberAt(const FootageClip& footage, double seconds, double frameRate) {
    const double ownRate = footage.ownFrameRate;
    // The start is held in composition frames, so for a video it is turned into seconds: frame 12
    // at 24 frames a second is 0.5.
    long long index = ownRate > 0 ? vmedia::videoFrameAt(seconds, footage.startTime / frameRate,
                                                         vmedia::rateFromNumber(ownRate))
                                  : footageFrameAt(seconds, frameRate, footage.startTime);
    const long long length = footage.length;
    // The second remainder lifts negative indices: with length 5, -1 becomes 4, the last file, and
    // 5 becomes 0. A length of 0 skips this, as it would divide by zero.
    if (footage.outside == FootageClip::Outside::Loop && length > 0) index = ((index % length) + length) % length;
    // With length 5, index 7 holds at 4 and -2 holds at 0.
    if (footage.outside == FootageClip::Outside::Hold && length > 0)
        index = index < 0 ? 0 : index >= length ? length - 1 : index;
    return footage.firstFrame + index;
}

vhost::FootageFn footageFunction(const FootageClip& footage, vmedia::FootageSourcePtr pictures, double frameRate,
                                 std::shared_ptr<FootageLog> log) {
    if (!pictures->changesOverTime()) {
        // Read once, while the function is being made, so an error here reaches the caller and not
        // the log.
        vhost::ImagePtr still = pictures->frameAt(0);
        return [still](double) { return still; };
    }
    auto cache = std::make_shared<SequenceCache>();
    // A copy, because the returned function can outlive the clip passed in.
    const FootageClip clip = footage;
    return [cache, pictures, clip, frameRate, log](double seconds) -> vhost::ImagePtr {
        const long long number = sequenceNumberAt(clip, compositionSeconds(seconds, frameRate), frameRate);
        for (auto it = cache->frames.begin(); it != cache->frames.end(); ++it) {
            if (it->first != number) continue;
            // Copied before the erase, which invalidates the iterator; the move to the front makes
            // the least recently used frame the one dropped.
            auto hit = *it;
            cache->frames.erase(it);
            cache->frames.push_front(hit);
            return hit.second;
        }
        try {
            vhost::ImagePtr image = pictures->frameAt(number);
            cache->frames.emplace_front(number, image);
            if (cache->frames.size() > kCachedFrames) cache->frames.pop_back();
            return image;
        } catch (const vmedia::ReadError& e) {
            // The failed number is not cached, so asking for it again tries the read and logs the
            // problem again.
            if (log) log->problems.push_back(e.what());
            return nullptr;
        }
    };
}

}  // namespace vshot
