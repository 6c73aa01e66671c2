// A shot rendered into one video file: the renderers write numbered frames into
// a hidden folder beside the video, in whatever order they finish; the frames
// are taken back in order (a reorder buffer of file names, so memory stays
// bounded however far ahead the workers run) and encoded as they come. The video
// is complete only when every frame is in: a failed frame or an interrupt
// leaves neither the video nor the folder behind.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "media/reorder_buffer.h"
#include "media/video_files.h"
#include "shot/shot_plan.h"

namespace vshot {

// The hidden folder's frame pattern for `video`, e.g. "out/.shot.mp4.frames-PID/f_########.png".
std::string videoFramesPattern(const std::string& video);

class VideoAssembly {
public:
    // Makes the hidden folder; ShotInputError when it cannot.
    explicit VideoAssembly(const ShotPlan& plan);
    ~VideoAssembly();
    VideoAssembly(const VideoAssembly&) = delete;
    VideoAssembly& operator=(const VideoAssembly&) = delete;

    // Frame `frame` of the plan is written at `path`.
    void take(int frame, const std::string& path);
    // Completes the video once every frame is in; "" on success, else why not.
    std::string finish();
    long long encoded() const;

private:
    void encode(const std::string& path);

    const ShotPlan& plan_;
    std::string folder_;
    std::map<int, long long> positions_;  // frame -> place in the video
    vmedia::ReorderBuffer<std::string> order_;
    std::unique_ptr<vmedia::VideoOutput> output_;
    std::string problem_;
};

}  // namespace vshot
