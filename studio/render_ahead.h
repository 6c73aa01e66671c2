// Frames ahead rendered by worker processes, so a shot's cache fills on every
// core while the preview's own plug-in stays free for the frame the user looks
// at. Each worker is `voxtera frame-worker` started by exec (its own plug-in and
// Mesa; the studio has started Mesa's threads and must not be forked), handed
// the composition value and then one frame at a time. A new value goes to every
// worker at once and interrupts what they render; a frame no longer wanted (the
// view changed) is cancelled. Workers start as frames come due, up to the count.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "composition/footage.h"
#include "shot/frame_service.h"
#include "shot/memory_estimate.h"
#include "shot/process_owners.h"

namespace studio {

// A frame of some values and view: what the preview's cache keeps frames under.
struct FrameKey {
    uint64_t document;
    int frame, downsample;
    bool flatten;
    uint8_t r, g, b;
    auto tied() const { return std::tie(document, frame, downsample, flatten, r, g, b); }
    bool operator<(const FrameKey& o) const { return tied() < o.tied(); }
    bool operator==(const FrameKey& o) const { return tied() == o.tied(); }
};

// What the workers serve; called from the render-ahead thread, never under its lock.
struct AheadSource {
    // The next frame due, none of `taken`; false when none is.
    std::function<bool(const std::vector<FrameKey>& taken, FrameKey& next)> next;
    std::function<bool(const FrameKey&)> wanted;
    std::function<void(const FrameKey&, vshot::ServiceAnswer&)> rendered;
    std::function<void(const FrameKey&, const std::string& message)> failed;
    std::function<void()> workersGone;  // none is left running
};

class RenderAhead {
public:
    RenderAhead(std::vector<std::string> workerCommand, int workers, AheadSource source);
    ~RenderAhead();  // ends the workers
    RenderAhead(const RenderAhead&) = delete;
    RenderAhead& operator=(const RenderAhead&) = delete;

    // The values frames are due of from now on, named `document`.
    void setComposition(uint64_t document, std::shared_ptr<const vshot::OpenedComposition> file);
    // Something the source answers changed: ask it again.
    void reconsider();
    // Whether frames ahead are rendered here: workers may still start or run.
    bool serving() const { return !given_up_.load(); }
    int running() const { return running_.load(); }

private:
    struct Worker;
    void run();
    bool startWorker();
    void queueWork();
    void exchange(std::vector<Worker>& workers);
    void answered(Worker& w, const vshot::WireBytes& message);
    int busyRoom(const FrameKey& next);

    std::vector<std::string> command_;
    int most_;
    AheadSource source_;
    std::vector<Worker> workers_;  // the thread's
    uint64_t nextOrder_ = 1;

    mutable std::mutex mutex_;
    uint64_t document_ = 0;
    std::shared_ptr<const vshot::OpenedComposition> file_;
    bool stopping_ = false;
    vshot::PipeEnds wake_;

    std::atomic<int> running_{0};
    std::atomic<bool> given_up_{false};
    uint64_t sentDocument_ = 0;  // the thread's
    std::shared_ptr<const vshot::WireBytes> sent_;
    // How many may render at once, as a shot's jobs are bounded: the machine's
    // room at the values' and resolution's change, against the frame's sizes.
    vshot::ShotSizes sizes_;  // at full resolution
    long long width_ = 0, height_ = 0;
    uint64_t roomDocument_ = 0;
    int roomDownsample_ = 0, room_ = 0;
    std::thread thread_;
};

// The workers the studio starts for the machine's cores: one fewer than the
// cores, which the preview's own renders share.
int defaultAheadWorkers();

}  // namespace studio
