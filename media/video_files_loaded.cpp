// Video files through libvoxtera_video.so, opened on first use: linking FFmpeg
// into the command loads over a hundred libraries in every process, also in
// those that never touch a video.
#include <mutex>

#include "host/beside_command.h"
#include "media/media_error.h"
#include "media/video/video_module.h"
#include "media/video_files.h"

namespace vmedia {
namespace {

constexpr const char* kModuleName = "libvoxtera_video.so";

struct Loaded {
    const VideoModule* module = nullptr;
    std::string problem;  // why it did not load
};

// Never closed: frames and outputs it made live in its code.
const Loaded& loaded() {
    static Loaded result;
    static std::once_flag once;
    std::call_once(once, [] {
        std::string problem;
        result.module =
            vhost::moduleTable<VideoModule>(kModuleName, VOXTERA_VIDEO_ENTRY, kVideoModuleVersion, "video", problem);
        if (!result.module) result.problem = "video support is not available: " + problem;
    });
    return result;
}

template <typename Error>
const VideoModule& module(const std::string& refused) {
    const Loaded& l = loaded();
    if (!l.module) throw Error(refused + ": " + l.problem);
    return *l.module;
}

}  // namespace

bool videoBuilt() { return true; }

std::string noVideoReason() { return ""; }

FootageSourcePtr openVideo(const std::string& path) { return module<ReadError>("cannot read video " + path).openVideo(path); }

std::string videoSettingsProblem(const VideoSettings& settings) {
    const Loaded& l = loaded();
    return l.module ? l.module->videoSettingsProblem(settings) : l.problem;
}

std::unique_ptr<VideoOutput> openVideoOutput(const std::string& path, int width, int height, double frameRate,
                                             const VideoSettings& settings) {
    return module<WriteError>("cannot write " + path).openVideoOutput(path, width, height, frameRate, settings);
}

std::string videoSupportText() {
    const Loaded& l = loaded();
    return l.module ? l.module->videoSupportText() : "video         none: " + l.problem + "\n";
}

}  // namespace vmedia
