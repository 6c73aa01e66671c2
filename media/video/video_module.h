// What libvoxtera_video.so hands the command: media's video functions, so that
// FFmpeg and its codecs load only in a process that reads or writes a video.
#pragma once

#include <memory>
#include <string>

#include "media/video_files.h"

namespace vmedia {

struct VideoModule {
    int version;
    FootageSourcePtr (*openVideo)(const std::string& path);
    std::string (*videoSettingsProblem)(const VideoSettings& settings);
    std::unique_ptr<VideoOutput> (*openVideoOutput)(const std::string& path, int width, int height,
                                                    double frameRate, const VideoSettings& settings);
    std::string (*videoSupportText)();
};

// Raised whenever the table's shape changes: a module of another build is refused.
constexpr int kVideoModuleVersion = 2;

}  // namespace vmedia

#define VOXTERA_VIDEO_ENTRY "voxtera_video_module"
extern "C" const vmedia::VideoModule* voxtera_video_module();
