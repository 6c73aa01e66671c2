/*
 * Provides footage from image files in two ways. A still is decoded once in its constructor and
 * answers size and frame requests from that picture, whatever the number. A sequence holds only
 * its pattern: each request turns the number into a file name and goes to that file again, so a
 * missing or damaged file shows up only when its frame is asked for.
 */
#include "media/footage_source.h"

#include <cstdio>

#include <stb/stb_image.h>

#include "media/image_io.h"
#include "media/media_error.h"
#include "media/regular_file.h"

namespace vmedia {

namespace {

vhost::ImagePtr decoded(const std::string& path) {
    return std::make_shared<const vhost::Image>(loadPremultiplied(path));
}

PictureSize probeFile(const std::string& path) {
    const FilePtr file = openRegularFile(path, "cannot read image " + path + ": ");
    PictureSize size;
    int channels = 0;
    // Reads only as much as the size needs; the pixels are not decoded.
    const int ok = stbi_info_from_file(file.get(), &size.width, &size.height, &channels);
    if (!ok) {
        const char* reason = stbi_failure_reason();
        throw ReadError("cannot decode image " + path + ": " + (reason ? reason : "unknown format"));
    }
    return size;
}

class StillSource : public FootageSource {
public:
    explicit StillSource(const std::string& path) : path_(path), picture_(decoded(path)) {}
    bool changesOverTime() const override { return false; }
    std::string nameOf(long long) const override { return path_; }
    PictureSize probe(long long) const override { return {picture_->width, picture_->height}; }
    // Hands out the one shared picture, which is const because several holders may have it at
    // once.
    vhost::ImagePtr frameAt(long long) const override { return picture_; }

private:
    std::string path_;
    vhost::ImagePtr picture_;
};

class ImageSequenceSource : public FootageSource {
public:
    explicit ImageSequenceSource(const SequencePattern& files) : files_(files) {}
    bool changesOverTime() const override { return true; }
    std::string nameOf(long long number) const override { return sequenceFileName(files_, number); }
    PictureSize probe(long long number) const override { return probeFile(nameOf(number)); }
    // Nothing is kept between calls: asking twice for a number decodes its file twice.
    vhost::ImagePtr frameAt(long long number) const override { return decoded(nameOf(number)); }

private:
    SequencePattern files_;
};

}  // namespace

FootageSourcePtr openStill(const std::string& path) { return std::make_shared<StillSource>(path); }

FootageSourcePtr openImageSequence(const SequencePattern& files) {
    return std::make_shared<ImageSequenceSource>(files);
}

}  // namespace vmedia
