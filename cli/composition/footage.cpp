/*
 * Decodes footage files into premultiplied images and gives each layer a function from composition
 * time to picture. A still is held and returned for every time; a sequence turns the time into a
 * frame number, looks in its own small cache and decodes on a miss. The loaders throw
 * CompositionError, while the sequence function logs it and returns null.
 */
#include "cli/composition/footage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <utility>

#include <stb/stb_image.h>

#include "cli/cli_error.h"
#include "cli/composition/composition_error.h"
#include "cli/composition/frame_time.h"
#include "cli/image_io.h"

namespace comp {

namespace {

// Sub-frames of one frame ask for the same picture, and at a full shutter for the
// next one too; a few decoded frames cover that.
constexpr size_t kCachedFrames = 3;

struct SequenceCache {
    std::deque<std::pair<long long, vhost::ImagePtr>> frames;  // most recent first
};

// Reads errno, so it has to be called directly after the failed open, before another call can
// overwrite it.
[[noreturn]] void unreadable(const std::string& path) {
    throw CompositionError("cannot read image " + path + ": " + std::strerror(errno));
}

}  // namespace

vhost::ImagePtr loadFootageImage(const std::string& path) {
    try {
        return std::make_shared<const vhost::Image>(vcli::premultiply(vcli::loadImage(path)));
    } catch (const vcli::BadInput& e) {
        // Translated because the sequence function catches CompositionError; a BadInput would pass
        // through it into the host.
        throw CompositionError(e.what());
    }
}

void probeFootageImage(const std::string& path, int& width, int& height) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) unreadable(path);
    int channels = 0;
    const int ok = stbi_info_from_file(file, &width, &height, &channels);
    std::fclose(file);
    if (!ok) {
        const char* reason = stbi_failure_reason();
        throw CompositionError("cannot decode image " + path + ": " + (reason ? reason : "unknown format"));
    }
}

vhost::FootageFn footageFunction(const FootageSource& footage, double frameRate, std::shared_ptr<FootageLog> log) {
    if (!footage.files.sequence) {
        vhost::ImagePtr still = footage.still;
        return [still](double) { return still; };
    }
    // Held by shared pointer so that copies of the returned function use one cache.
    auto cache = std::make_shared<SequenceCache>();
    const SequencePattern files = footage.files;
    const long long firstFrame = footage.firstFrame;
    return [cache, files, firstFrame, frameRate, log](double seconds) -> vhost::ImagePtr {
        const long long number = sequenceFrameAt(seconds, frameRate, firstFrame);
        for (auto it = cache->frames.begin(); it != cache->frames.end(); ++it) {
            if (it->first != number) continue;
            // Copied before the erase, which invalidates the iterator; moving it to the front
            // keeps it from being dropped next.
            auto hit = *it;
            cache->frames.erase(it);
            cache->frames.push_front(hit);
            return hit.second;
        }
        try {
            vhost::ImagePtr image = loadFootageImage(sequenceFileName(files, number));
            cache->frames.emplace_front(number, image);
            // With 7, 6 and 5 cached, decoding 8 drops 5.
            if (cache->frames.size() > kCachedFrames) cache->frames.pop_back();
            return image;
        } catch (const CompositionError& e) {
            if (log) log->problems.push_back(e.what());
            return nullptr;
        }
    };
}

}  // namespace comp
