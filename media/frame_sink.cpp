/*
 * Chooses an output by name and hides its kind behind FrameSink. The two PNG sinks encode a frame
 * and deliver it within the write call, so their finish() has nothing left to do. The video sink
 * passes frames on to a VideoOutput it owns, whose finish() must be called after the last frame.
 */
#include "media/frame_sink.h"

#include <cstdio>

#include "media/atomic_file.h"
#include "media/media_error.h"

namespace vmedia {

namespace {

class StandardOutputPng : public FrameSink {
public:
    explicit StandardOutputPng(int compression) : compression_(compression) {}
    void write(const RgbaImage& frame) override { put(encodePng(frame, compression_)); }
    void writeFrame(const vhost::Image& frame, PixelForm form, Rgb background) override {
        put(encodeFramePng(frame, form, background, compression_));
    }
    void finish() override {}

private:
    // The PNG alone on standard output, for a pipe.
    static void put(const std::vector<uint8_t>& png) {
        // The flush belongs to the check: buffered bytes may fail to reach a closed pipe or full
        // disk only then.
        if (std::fwrite(png.data(), 1, png.size(), stdout) != png.size() || std::fflush(stdout) != 0)
            throw WriteError("cannot write the PNG to standard output");
    }
    int compression_;
};

class PngFile : public FrameSink {
public:
    PngFile(std::string path, int compression) : path_(std::move(path)), compression_(compression) {}
    // Each frame goes to the same path, so a second write replaces the first.
    void write(const RgbaImage& frame) override { writeFileAtomically(path_, encodePng(frame, compression_)); }
    void writeFrame(const vhost::Image& frame, PixelForm form, Rgb background) override {
        writeFileAtomically(path_, encodeFramePng(frame, form, background, compression_));
    }
    void finish() override {}

private:
    std::string path_;
    int compression_;
};

// Leaves writeFrame to the base class, which converts the whole frame with filePixels and then
// calls write().
class VideoFile : public FrameSink {
public:
    explicit VideoFile(std::unique_ptr<VideoOutput> video) : video_(std::move(video)) {}
    void write(const RgbaImage& frame) override { video_->write(frame); }
    void finish() override { video_->finish(); }

private:
    std::unique_ptr<VideoOutput> video_;
};

}  // namespace

std::unique_ptr<FrameSink> openFrameSink(const std::string& output, int width, int height,
                                         const FrameSinkSettings& settings) {
    if (output == "-") return std::make_unique<StandardOutputPng>(settings.pngCompression);
    if (isVideoOutput(output))
        return std::make_unique<VideoFile>(
            openVideoOutput(output, width, height, settings.videoRate, settings.video));
    // Width, height and rate matter to video only; a PNG takes its size from the frame.
    return std::make_unique<PngFile>(output, settings.pngCompression);
}

}  // namespace vmedia
