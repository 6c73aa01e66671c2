// Video files as footage and as output, on every build: where the build has no
// FFmpeg (the 32-bit Windows one) they are refused with the reason.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "media/footage_source.h"
#include "media/image_io.h"

namespace vmedia {

// Whether this build reads and writes video files, and why not.
bool videoBuilt();
std::string noVideoReason();

// Whether the name ends in a video container's extension (mp4, mov, mkv, webm,
// avi, m4v, mxf, mpg, ts, ...), any case.
bool looksLikeVideo(const std::string& path);

// Opens a video and decodes its first frame, so a file that cannot be played is
// refused here: ReadError naming it. Frame numbers count from the file's first
// frame at the file's own rate (ownFrameRate()). Each process opens its own
// decoder on first use and keeps it open.
FootageSourcePtr openVideo(const std::string& path);

// What a video output takes: libx264's constant quality and speed preset.
struct VideoSettings {
    int crf = 18;
    std::string preset = "medium";
};
// "" when the settings are valid, else what is wrong and what is allowed.
std::string videoSettingsProblem(const VideoSettings& settings);

// The extensions this build writes, by output kind: ".png" always, the video
// ones where video is built. "Writable" lists them for messages.
bool isVideoOutput(const std::string& path);  // .mp4, .mov, .webm (any build)
std::string writableFormats();                 // ".png, .mp4, .mov, .webm" or ".png"
// "" when the build writes the file's format, else why not and what it writes.
std::string outputFormatProblem(const std::string& path);

// "" when a video of this name takes frames of this size, else why not: H.264
// and VP9 files here halve the colour both ways, so need an even size.
std::string videoSizeProblem(const std::string& path, int width, int height);

// A frame in a video's own pixels, converted ahead of its turn; kept and
// converted into again for later frames, so its memory is taken once.
class VideoPicture {
public:
    virtual ~VideoPicture() = default;
};

// A video file being written: frames in order, then finish(); destroyed
// unfinished, it leaves no file behind.
class VideoOutput {
public:
    virtual ~VideoOutput() = default;
    // Straight-alpha RGBA of the output's size; a format without alpha shows
    // it over black.
    virtual void write(const RgbaImage& frame) = 0;
    // The same in two steps, so that frames are converted on other threads
    // while earlier ones are encoded: convert() may run on several threads at
    // once, each into its own picture, beside write(); it may overwrite
    // `frame`. `picture` is made on first use and must stay with this output.
    virtual void convert(RgbaImage& frame, std::unique_ptr<VideoPicture>& picture) const = 0;
    virtual void write(VideoPicture& picture) = 0;
    // Encodes what the encoder holds back and completes the file, still under
    // its temporary name (a shot does so once its last frame is in, while its
    // renderers end); finish() does the same if need be and gives it its name.
    virtual void complete() = 0;
    virtual void finish() = 0;
    virtual long long framesWritten() const = 0;
};

// WriteError naming the file when it cannot be started.
std::unique_ptr<VideoOutput> openVideoOutput(const std::string& path, int width, int height, double frameRate,
                                             const VideoSettings& settings);

// The container and codec support built in, for `voxtera info`.
std::string videoSupportText();

}  // namespace vmedia
