// Video files written through libavcodec and libavformat, frame by frame in
// order. The file grows under a temporary name beside the target and takes the
// target's name only when complete; a writer destroyed before finish() leaves
// nothing behind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/frame_mapping.h"
#include "media/video/av_owners.h"
#include "media/video/video_error.h"

namespace vmedia {

enum class VideoFormat {
    kMp4H264,      // .mp4: H.264, yuv420p, through libx264
    kMovProRes,    // .mov: ProRes 4444 with alpha, yuva444p10le, through prores_ks
    kWebmVp9,      // .webm: VP9 with alpha, yuva420p, through libvpx-vp9
};

// The video format a file name asks for by its extension (any case); false when
// it names none.
bool videoFormatForPath(const std::string& path, VideoFormat& format);
// ".mp4, .mov, .webm"
std::string videoExtensions();
// Whether the format keeps an alpha channel.
bool videoFormatHasAlpha(VideoFormat format);

struct VideoOptions {
    int crf = 18;                   // H.264 and VP9 constant quality (0 best)
    std::string preset = "medium";  // libx264's speed preset
};

// libx264's presets, fastest first.
const std::vector<std::string>& x264Presets();

class VideoWriter {
public:
    // Checks the size against the format and opens the encoder and the
    // temporary file; VideoError naming the file.
    VideoWriter(const std::string& path, int width, int height, Rate rate, const VideoOptions& options = {});
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // A frame in the file's own pixels, with a conversion of its own.
    struct Picture {
        FrameOwner frame;
        ScalerOwner scaler;
    };

    // The next frame: width x height 8-bit RGBA, straight alpha, top row first.
    // Formats without alpha show the frame over black.
    void write(const uint8_t* rgba);
    // The same in two steps: convert() into a picture (made on first use) may
    // run on several threads at once, each with its own picture, beside
    // write(); it flattens `rgba` over black in place where the format has no
    // alpha. write() encodes the picture as the next frame.
    void convert(uint8_t* rgba, std::unique_ptr<Picture>& picture) const;
    void write(Picture& picture);
    // Flushes the encoder and completes the file under its temporary name.
    void complete();
    // complete(), and gives the file its name.
    void finish();

    long long framesWritten() const;
    const std::string& temporaryPath() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace vmedia
