// The preview: one thread owns the loaded plug-in and its host, applies each new
// state of the composition, asks the plug-in which controls it hides, and renders
// the frame the page looks at. A newer change interrupts the frame in progress
// through the host's progress callback (the plug-in's own abort path), so the
// page always gets the latest state soon. While nothing else is asked for, the
// frames after the current one are rendered ahead into a cache of the current
// values, so play and scrubbing back show them at once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "composition/color_parse.h"
#include "composition/composition_model.h"
#include "composition/control_values.h"
#include "composition/footage.h"
#include "host/host.h"
#include "session/frame_session.h"
#include "shot/memory_estimate.h"
#include "studio/render_ahead.h"

namespace studio {

struct ViewSettings {
    int frame = 0;
    int downsample = 1;  // 1 Full, 2 Half, 3 Third, 4 Quarter
    bool flatten = false;  // over `background` instead of straight alpha
    vmedia::Rgb background;
    bool playing = false;
};

struct PreviewFrame {
    uint64_t generation = 0;  // counts finished frames shown
    uint64_t request = 0;     // the state it shows
    int frame = 0;
    int downsample = 1;
    int width = 0, height = 0;
    double milliseconds = 0;  // the plug-in's render of it (0 from the cache)
    double encodeMilliseconds = 0;  // its PNG
    bool cached = false;
    uint64_t interrupted = 0;  // frames given up for a newer state so far
    std::string key;  // the values and view it was rendered for, as cacheKey()
    std::shared_ptr<const std::vector<uint8_t>> png;
};

struct PreviewFailure {
    uint64_t request = 0;
    int frame = 0;
    std::string message;
};

// Worker processes for the frames ahead: `command` starts one (`voxtera
// frame-worker` with its plug-in), `count` at most; none renders them in the
// preview's own process.
struct AheadWorkers {
    std::vector<std::string> command;
    int count = 0;
};

struct PreviewListener {
    std::function<void(const PreviewFrame&)> frame;
    std::function<void(const PreviewFailure&)> failure;
    // The frames ready, as readyFrames(), and the cacheKey() they belong to.
    std::function<void(const std::string& ready, const std::string& key)> cache;
};

class PreviewEngine {
public:
    // Loads the plug-in on its own thread and sets up its parameters; throws
    // vshot::ShotInputError or vshot::ShotError when that fails.
    PreviewEngine(const std::string& pluginPath, std::shared_ptr<const vshot::OpenedComposition> file,
                  PreviewListener listener, AheadWorkers workers = {});
    ~PreviewEngine();
    PreviewEngine(const PreviewEngine&) = delete;
    PreviewEngine& operator=(const PreviewEngine&) = delete;

    // The controls as the plug-in registered them, by host index.
    const std::vector<vshot::RegisteredControl>& controls() const { return controls_; }

    // Applies `file`, tells the plug-in control `changed` changed (when it asked
    // to hear of it) and returns which controls it hides now, by host index.
    // Returns the request id of the new state.
    uint64_t update(std::shared_ptr<const vshot::OpenedComposition> file, int changed, std::vector<bool>& hidden);
    // What to show; returns its request id. Visibility is asked again where a
    // control the plug-in watches is animated. A frame shown at once from the
    // cache is also given in `shown`.
    uint64_t setView(const ViewSettings& view, std::vector<bool>& hidden,
                     std::shared_ptr<const PreviewFrame>* shown = nullptr);

    // A recent frame by generation, or null.
    std::shared_ptr<const PreviewFrame> frame(uint64_t generation) const;
    std::shared_ptr<const PreviewFrame> latestFrame() const;
    // What the page looks at, as setView() last set it.
    ViewSettings view() const;
    // The frames cached for the current values and view: "0-11,14".
    std::string readyFrames() const;
    // Names the current values and view: a page holding frames of another key
    // holds frames of other values.
    std::string cacheKey() const;
    // The encoded frame cached under `key` (the current one), or null.
    std::shared_ptr<const std::vector<uint8_t>> cachedBytes(const std::string& key, int frame) const;
    // Worker processes rendering ahead now (0: the preview's own process does).
    int aheadWorkers() const;

private:
    using CacheKey = FrameKey;
    using Task = std::function<void()>;

    void run(const std::string& pluginPath, std::shared_ptr<const vshot::OpenedComposition> file,
             std::function<void(std::exception_ptr)> started);
    bool prefetchDue(ViewSettings& view) const;  // under the lock
    // Both are called under `lock` and let it go.
    void showAsked(std::unique_lock<std::mutex>& lock);
    void renderAhead(std::unique_lock<std::mutex>& lock, const ViewSettings& ahead);
    AheadSource aheadSource();
    bool nextAhead(const std::vector<CacheKey>& taken, CacheKey& next) const;
    void applyFile(const vshot::OpenedComposition& opened);
    std::vector<bool> notify(int changed, int frame);
    bool renderInto(const ViewSettings& view, uint64_t request, PreviewFrame& out, std::string& error);
    CacheKey keyFor(const ViewSettings& view) const;
    static std::string keyText(const CacheKey& key);
    void show(PreviewFrame frame, bool cached);
    std::shared_ptr<const PreviewFrame> stamp(PreviewFrame frame, bool cached);  // under the lock
    bool superseded() const;  // the frame in progress is no longer wanted
    void keep(const CacheKey& key, const PreviewFrame& frame);
    std::string readyUnlocked() const;

    PreviewListener listener_;
    vshot::FrameSession* session_ = nullptr;  // the engine thread's
    std::vector<vshot::RegisteredControl> controls_;
    std::vector<int> watchedAnimated_;  // supervised controls with keys in the current file
    int frameCount_ = 1;
    vshot::ShotSizes fullSizes_;  // of the current file, at full resolution
    long long frameWidth_ = 0, frameHeight_ = 0;

    std::mutex cacheNews_;  // taken before mutex_
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    ViewSettings view_;
    uint64_t request_ = 1;
    uint64_t shownRequest_ = 0;
    uint64_t document_ = 1;
    uint64_t generation_ = 0;
    uint64_t interrupted_ = 0;
    std::map<CacheKey, std::shared_ptr<const PreviewFrame>> cache_;
    size_t cacheBytes_ = 0;
    bool aheadFailed_ = false;  // a frame ahead failed: no more until something changes
    std::map<uint64_t, std::shared_ptr<const PreviewFrame>> recent_;
    std::vector<bool> hidden_;
    bool stopping_ = false;

    std::atomic<uint64_t> latest_{1};     // the request the page wants now
    std::atomic<uint64_t> rendering_{0};  // the request the frame in progress serves
    // Frames ahead are given up only for a change or a frame not cached.
    std::atomic<uint64_t> epoch_{0};
    std::atomic<uint64_t> renderingEpoch_{0};
    std::atomic<bool> ahead_{false};
    std::atomic<bool> aheadInWorkers_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::unique_ptr<RenderAhead> workers_;  // last: gone before what it calls into
};

// The downsample factor of "full", "half", "third", "quarter"; 0 for anything else.
int downsampleNamed(const std::string& name);

}  // namespace studio
