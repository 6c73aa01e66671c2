// Videos made of frame files on disk, one way for every caller: a finished image
// sequence (`voxtera encode`), and a shot rendered into one video file, whose
// renderers write numbered frames into a hidden folder beside the video in
// whatever order they finish; the frames are taken back in order (a reorder
// buffer of file names, so memory stays bounded however far ahead the workers
// run) and encoded as they come. A video is complete only when every frame is
// in: a failed frame or an interrupt leaves neither the video nor the folder.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "media/reorder_buffer.h"
#include "media/video_files.h"
#include "shot/ordered_jobs.h"
#include "shot/shot_plan.h"

namespace vshot {

// Frame files into one video, in the order given: the first sets the size (and
// opens the video), every later one must have it. Later frames are read,
// decoded and converted on a few threads ahead of the encoder (a few frames at
// most, their pictures kept for the next ones), and encoded in their order.
// Destroyed unfinished, it leaves no video.
class FrameFileEncoder {
public:
    FrameFileEncoder(std::string video, double rate, vmedia::VideoSettings settings);
    ~FrameFileEncoder();
    FrameFileEncoder(const FrameFileEncoder&) = delete;
    FrameFileEncoder& operator=(const FrameFileEncoder&) = delete;

    // Takes the next frame's file, removed once read when `removeOnceRead`, and
    // encodes the frames before it that are ready. A frame's own failure (the
    // file's ReadError when it does not read, ShotInputError naming it when the
    // video cannot take its size) is thrown by the call that comes to encode
    // it: this one, a later one or finish(); after that the encoder takes nothing.
    void add(const std::string& path, bool removeOnceRead = false);
    // Encodes every frame taken and completes the video under its temporary
    // name; finish() does so if need be and gives it its name.
    void complete();
    void finish();
    // Drops an unfinished video.
    void abandon();
    long long encoded() const { return output_ ? output_->framesWritten() : 0; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    struct Slot {
        std::string path;
        bool remove = false;
        vmedia::RgbaImage frame;  // read into again by later frames
        std::unique_ptr<vmedia::VideoPicture> picture;
    };
    void open(const std::string& path, const vmedia::RgbaImage& first);
    void convert(Slot& slot) const;
    void encodeOldest();
    std::unique_ptr<Slot> freeSlot();

    std::string video_;
    double rate_;
    vmedia::VideoSettings settings_;
    std::unique_ptr<vmedia::VideoOutput> output_;
    int width_ = 0, height_ = 0;
    bool failed_ = false;
    std::vector<std::unique_ptr<Slot>> free_;
    std::deque<std::unique_ptr<Slot>> ahead_;  // given to jobs_, oldest first
    size_t most_ = 0;                          // frames ahead at once
    std::unique_ptr<OrderedJobs> jobs_;        // last: ends before what its jobs use
};

// A finished image sequence to make into a video.
struct SequenceVideo {
    std::string pattern;  // #### or %04d for the frame number
    std::string output;   // .mp4, .mov or .webm
    double rate = 24;
    vmedia::VideoSettings settings;
};

struct AssembledVideo {
    bool interrupted = false;  // then no video was written
    long long frames = 0;
    int width = 0, height = 0;
};

// Encodes every frame of the sequence, from the lowest number to the highest,
// `encoded` told after each. ShotInputError for options that cannot work, no
// frame, a gap in the numbers or a frame of another size; ShotError for a frame
// that does not read. Nothing is written on any of them, nor on an interrupt.
AssembledVideo assembleVideo(const SequenceVideo& request,
                             const std::function<void(long long done, long long total)>& encoded);

// The hidden folder's frame pattern for `video`, e.g. "out/.shot.mp4.frames-HOST-PID/f_########.frame";
// its frames are handed frames (shot/handed_frame.h).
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
    const ShotPlan& plan_;
    std::string folder_;
    std::map<int, long long> positions_;  // frame -> place in the video
    vmedia::ReorderBuffer<std::string> order_;
    FrameFileEncoder encoder_;
    std::string problem_;
};

}  // namespace vshot
