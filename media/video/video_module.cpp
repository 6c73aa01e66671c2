/*
 * Hands out a static table of video functions through one exported C symbol.
 */
#include "media/video/video_module.h"

// Unmangled, so the symbol matches the string in VOXTERA_VIDEO_ENTRY; rename both together.
extern "C" __attribute__((visibility("default"))) const vmedia::VideoModule* voxtera_video_module() {
    // Filled by position: keep the order of VideoModule's fields.
    static const vmedia::VideoModule table = {vmedia::kVideoModuleVersion, &vmedia::openVideo,
                                              &vmedia::videoSettingsProblem, &vmedia::openVideoOutput,
                                              &vmedia::videoSupportText};
    return &table;
}
