// Video files behind media's footage and output interfaces, through FFmpeg.
#include <unistd.h>

#include "media/frame_mapping.h"
#include "media/media_error.h"
#include "media/video/video_reader.h"
#include "media/video/video_writer.h"
#include "media/video_files.h"

namespace vmedia {
namespace {

// Serves one video's frames by number. The facts in info_ are copied once at opening, so size,
// rate and count need no decoder later; only frameAt goes through reader(), which may replace the
// decoder after a fork. VideoError becomes ReadError on the way out.
class VideoFootage : public FootageSource {
public:
    explicit VideoFootage(const std::string& path) : path_(path) {
        try {
            reader_ = std::make_unique<VideoReader>(path);
            reader_->countFrames();
        } catch (const VideoError& e) {
            throw ReadError(e.what());
        }
        // Copied after countFrames, so that whatever the count settles is included.
        info_ = reader_->info();
        owner_ = ::getpid();
    }

    bool changesOverTime() const override { return true; }
    std::string nameOf(long long number) const override { return path_ + " frame " + std::to_string(number); }
    PictureSize probe(long long number) const override {
        // Only the number is checked and nothing is decoded; a video of 10 frames takes 0 to 9.
        if (number < 0 || number >= info_.frameCount)
            throw ReadError("frame " + std::to_string(number) + " is outside video " + path_ + " (frames 0 to " +
                            std::to_string(info_.frameCount - 1) + ")");
        return {info_.width, info_.height};
    }
    vhost::ImagePtr frameAt(long long number) const override {
        try {
            return reader().frame(number);
        } catch (const VideoError& e) {
            throw ReadError(e.what());
        }
    }
    double ownFrameRate() const override { return info_.rate.value(); }
    long long frameCount() const override { return info_.frameCount; }

private:
    // A worker process forked from the one that opened the file shares its file
    // offset, so it opens a decoder of its own (closing the inherited copy moves
    // nothing in the parent).
    VideoReader& reader() const {
        if (owner_ != ::getpid()) {
            // The inherited decoder goes first. If opening the new one throws, reader_ stays empty
            // and owner_ keeps the old process id, so the next call tries again.
            reader_.reset();
            try {
                reader_ = std::make_unique<VideoReader>(path_);
            } catch (const VideoError& e) {
                throw ReadError(e.what());
            }
            owner_ = ::getpid();
        }
        return *reader_;
    }

    std::string path_;
    VideoInfo info_;
    // Mutable because frameAt is const and may still have to swap the decoder.
    mutable std::unique_ptr<VideoReader> reader_;
    mutable pid_t owner_ = 0;
};

// Passes frames to one VideoWriter, either straight from RGBA or in two steps: convert() fills a
// picture, and write() later hands that picture over. RGBA frames are checked against the size
// given at opening before the writer sees them. VideoError becomes WriteError here.
class FileVideoOutput : public VideoOutput {
public:
    FileVideoOutput(const std::string& path, int width, int height, double frameRate, const VideoSettings& settings)
        : path_(path), width_(width), height_(height) {
        VideoOptions options;
        options.crf = settings.crf;
        options.preset = settings.preset;
        try {
            writer_ = std::make_unique<VideoWriter>(path, width, height, rateFromNumber(frameRate), options);
        } catch (const VideoError& e) {
            throw WriteError(e.what());
        }
    }
    void write(const RgbaImage& frame) override {
        checkSize(frame);
        try {
            writer_->write(frame.rgba.data());
        } catch (const VideoError& e) {
            throw WriteError(e.what());
        }
    }
    void convert(RgbaImage& frame, std::unique_ptr<VideoPicture>& picture) const override {
        checkSize(frame);
        // A null picture is made on first use; after that the caller's object is filled again.
        if (!picture) picture = std::make_unique<Converted>();
        try {
            writer_->convert(frame.rgba.data(), static_cast<Converted&>(*picture).picture);
        } catch (const VideoError& e) {
            throw WriteError(e.what());
        }
    }
    void write(VideoPicture& picture) override {
        try {
            // The cast is unchecked and the inner pointer is followed as it is, so the picture
            // must already have been through this class's convert().
            writer_->write(*static_cast<Converted&>(picture).picture);
        } catch (const VideoError& e) {
            throw WriteError(e.what());
        }
    }
    void complete() override {
        try {
            writer_->complete();
        } catch (const VideoError& e) {
            throw WriteError(e.what());
        }
    }
    void finish() override {
        try {
            writer_->finish();
        } catch (const VideoError& e) {
            throw WriteError(e.what());
        }
    }
    long long framesWritten() const override { return writer_->framesWritten(); }

private:
    // Hides the writer's own picture type behind VideoPicture; the inner pointer is null until
    // convert() fills it.
    struct Converted : VideoPicture {
        std::unique_ptr<VideoWriter::Picture> picture;
    };

    void checkSize(const RgbaImage& frame) const {
        // The byte count is checked too, since the writer gets a bare pointer and no length. A
        // 1920 x 1080 frame needs 8294400 bytes; widening to size_t first keeps the product out of
        // int.
        if (frame.width != width_ || frame.height != height_ || frame.rgba.size() != size_t(width_) * size_t(height_) * 4)
            throw WriteError("cannot write " + path_ + ": a " + std::to_string(frame.width) + " x " +
                             std::to_string(frame.height) + " frame in a " + std::to_string(width_) + " x " +
                             std::to_string(height_) + " video");
    }

    std::string path_;
    int width_, height_;
    std::unique_ptr<VideoWriter> writer_;
};

}  // namespace

bool videoBuilt() { return true; }

std::string noVideoReason() { return ""; }

// The constructor opens the file and counts its frames, so an unreadable video throws ReadError
// here and not at its first frame.
FootageSourcePtr openVideo(const std::string& path) { return std::make_shared<VideoFootage>(path); }

// Gives "" when both settings can be used. The crf is looked at first, so with both wrong only
// that one is reported.
std::string videoSettingsProblem(const VideoSettings& s) {
    if (s.crf < 0 || s.crf > 51) return "--crf " + std::to_string(s.crf) + ": use 0 (best) to 51";
    for (const std::string& p : x264Presets())
        if (p == s.preset) return "";
    // The list of presets is put together only once none has matched.
    std::string names;
    for (const std::string& p : x264Presets()) names += (names.empty() ? "" : ", ") + p;
    return "--preset " + s.preset + ": use one of " + names;
}

std::unique_ptr<VideoOutput> openVideoOutput(const std::string& path, int width, int height, double frameRate,
                                             const VideoSettings& settings) {
    // The writer is opened in the constructor, so its VideoError comes out of this call as
    // WriteError.
    return std::make_unique<FileVideoOutput>(path, width, height, frameRate, settings);
}

std::string videoSupportText() { return videoSupportSummary(); }

}  // namespace vmedia
