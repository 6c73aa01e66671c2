// Frames of a video file, decoded through libavformat and libavcodec into the
// host's premultiplied pixels. The decoder stays open between frames: reading
// frames in order never seeks, and a frame elsewhere is reached by seeking to the
// key frame before it and decoding forward, so every frame is exact.
#pragma once

#include <memory>
#include <string>

#include "host/host.h"
#include "media/frame_mapping.h"
#include "media/video/video_error.h"

namespace vmedia {

struct VideoInfo {
    std::string path;
    std::string container;  // e.g. "mov,mp4,m4a,3gp,3g2,mj2"
    std::string codec;      // e.g. "h264"
    std::string pixelFormat;
    int width = 0;
    int height = 0;
    Rate rate;                   // frames a second
    double startSeconds = 0;     // the first frame's presentation time in the file
    long long frameCount = 0;    // from the file's header, else its duration, until countFrames()
    bool frameCountExact = false;  // counted, or from an index of every frame (mp4, mov)
    bool alpha = false;          // the decoded frames carry an alpha channel
    double seconds() const { return double(frameCount) / rate.value(); }
};

class VideoReader {
public:
    // Opens the file and decodes its first frame, so a file that cannot be
    // played is refused here: VideoError naming the file and the reason.
    explicit VideoReader(const std::string& path);
    ~VideoReader();
    VideoReader(const VideoReader&) = delete;
    VideoReader& operator=(const VideoReader&) = delete;

    const VideoInfo& info() const;

    // Frame `index` (0 is the first frame): the last frame whose presentation
    // time is at or before index / rate. VideoError when the index is outside
    // the file or that frame cannot be decoded.
    vhost::ImagePtr frame(long long index);

    // The exact number of frames: from the file's index where it has one of
    // every frame, else by reading every packet once (no decoding).
    long long countFrames();

    // How often the reader has sought since it was opened (for tests).
    int seeks() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

// The container and codec support this build has, one line each, for `voxtera info`.
std::string videoSupportSummary();

}  // namespace vmedia
