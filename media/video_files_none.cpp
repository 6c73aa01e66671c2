// The build without FFmpeg: every video is refused, saying why.
#include "media/media_error.h"
#include "media/video_files.h"

namespace vmedia {

// writableFormats() and outputFormatProblem() branch on this: false leaves ".png" as the one
// format listed and gives video names the reason below.
bool videoBuilt() { return false; }

std::string noVideoReason() {
    return "this build has no video support (the 32-bit Windows build has no FFmpeg); use PNG files or image "
           "sequences";
}

FootageSourcePtr openVideo(const std::string& path) {
    throw ReadError("cannot read video " + path + ": " + noVideoReason());
}

// Settings never draw a complaint here; the refusal comes from openVideoOutput(), which throws
// whatever the size, rate or settings.
std::string videoSettingsProblem(const VideoSettings&) { return ""; }

std::unique_ptr<VideoOutput> openVideoOutput(const std::string& path, int, int, double, const VideoSettings&) {
    throw WriteError("cannot write " + path + ": " + noVideoReason());
}

std::string videoSupportText() { return "video         none: " + noVideoReason() + "\n"; }

}  // namespace vmedia
