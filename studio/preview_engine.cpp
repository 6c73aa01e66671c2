/*
 * Serves preview frames from one engine thread that owns the plug-in session, with callers talking
 * to it through state under mutex_ and a task queue. update() and setView() raise request_, and
 * the loop in run() first drains the tasks, then shows the asked frame, then renders ahead.
 * Finished frames go through keep() into a cache keyed by document, frame and view settings, and
 * through stamp() into a short list of recent ones. The atomics let the plug-in's progress
 * callback see, without the lock, that its frame is no longer wanted. Optional worker processes
 * fill the same cache through the callbacks of aheadSource().
 */
#include "studio/preview_engine.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <algorithm>
#include <tuple>

#include "composition/frame_time.h"
#include "composition/shot_error.h"
#include "media/image_io.h"
#include "shot/frame_service.h"

namespace studio {

namespace {

constexpr int kObjectTypeIndex = 1;
// The furthest step past the current frame: a composition of 300 frames is covered whole, one of
// 5000 only for the next 1000.
constexpr int kFramesAhead = 1000;
// 536870912 bytes of PNG data. keep() refuses a frame that would go over it, and looking for
// frames ahead stops once it is reached.
constexpr size_t kCacheBytes = size_t(512) << 20;  // encoded frames
constexpr size_t kRecentFrames = 16;

}  // namespace

int downsampleNamed(const std::string& name) {
    if (name == "full") return 1;
    if (name == "half") return 2;
    if (name == "third") return 3;
    if (name == "quarter") return 4;
    return 0;
}

namespace {

// Leaves out frame and document on purpose; callers compare the document themselves where it
// matters.
bool sameSettings(const FrameKey& a, const FrameKey& b) {
    return a.downsample == b.downsample && a.flatten == b.flatten && a.r == b.r && a.g == b.g && a.b == b.b;
}

}  // namespace

PreviewEngine::PreviewEngine(const std::string& pluginPath, std::shared_ptr<const vshot::OpenedComposition> file,
                             PreviewListener listener, AheadWorkers workers)
    : listener_(std::move(listener)) {
    std::promise<void> started;
    std::future<void> ready = started.get_future();
    // `started` is captured by reference, which works because the constructor waits for run() to
    // report before it leaves. run() reports once, with an error or with null.
    thread_ = std::thread([this, pluginPath, file, &started] {
        run(pluginPath, file, [&started](std::exception_ptr error) {
            if (error) started.set_exception(error);
            else started.set_value();
        });
    });
    try {
        ready.get();
    } catch (...) {
        // The destructor does not run when a constructor throws, and destroying a thread that is
        // still joinable would end the program.
        thread_.join();
        throw;
    }
    if (workers.count <= 0) return;
    workers_ = std::make_unique<RenderAhead>(workers.command, workers.count, aheadSource());
    std::lock_guard<std::mutex> lock(mutex_);
    // While this is true prefetchDue() finds nothing to do, so the engine's thread leaves the
    // frames ahead to the workers.
    aheadInWorkers_ = workers_->serving();
    workers_->setComposition(document_, file);
}

// The callbacks through which the workers pick frames and hand them back. They lock mutex_
// themselves, so they must not be called by a thread that holds it.
AheadSource PreviewEngine::aheadSource() {
    AheadSource s;
    s.next = [this](const std::vector<CacheKey>& taken, CacheKey& next) { return nextAhead(taken, next); };
    s.wanted = [this](const CacheKey& key) {
        std::lock_guard<std::mutex> lock(mutex_);
        // A result for an older file or another view setting is not wanted. The frame number does
        // not count, so moving along the timeline keeps the work in progress useful.
        return key.document == document_ && sameSettings(key, keyFor(view_));
    };
    s.rendered = [this](const CacheKey& key, vshot::ServiceAnswer& a) {
        PreviewFrame f;
        f.frame = key.frame;
        f.downsample = key.downsample;
        f.width = a.width;
        f.height = a.height;
        f.milliseconds = a.milliseconds;
        f.key = keyText(key);
        f.png = std::make_shared<const std::vector<uint8_t>>(std::move(a.png));
        keep(key, f);
    };
    s.failed = [this](const CacheKey& key, const std::string&) {
        std::lock_guard<std::mutex> lock(mutex_);
        // A failure that belongs to a replaced file must not stop the frames ahead of the current
        // one.
        if (key.document == document_) aheadFailed_ = true;  // shown when the page goes there
    };
    s.workersGone = [this] {
        // From here prefetchDue() can answer true again, and the engine's thread takes over; it is
        // woken because it may be waiting with nothing to do.
        aheadInWorkers_ = false;
        wake_.notify_all();
    };
    return s;
}

bool PreviewEngine::nextAhead(const std::vector<CacheKey>& taken, CacheKey& next) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (aheadFailed_ || frameCount_ < 2 || cacheBytes_ >= kCacheBytes) return false;
    // Goes round the end of the composition: at frame 8 of 10 the order is 9, 0, 1 and on to 7.
    // Frames cached or in `taken` are passed over, so no two workers are given the same one.
    for (int step = 1; step <= std::min(kFramesAhead, frameCount_ - 1); ++step) {
        ViewSettings v = view_;
        v.frame = (view_.frame + step) % frameCount_;
        const CacheKey key = keyFor(v);
        if (!cache_.count(key) && std::find(taken.begin(), taken.end(), key) == taken.end()) {
            next = key;
            return true;
        }
    }
    return false;
}

int PreviewEngine::aheadWorkers() const { return aheadInWorkers_ && workers_ ? workers_->running() : 0; }

PreviewEngine::~PreviewEngine() {
    // The workers go first, while the members their callbacks use are still alive and before the
    // engine's thread is stopped.
    workers_.reset();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        // stopping_ ends the loop between frames; stop_ makes superseded() true, so a render in
        // progress is cancelled and the join does not wait for it to finish.
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

// Runs on the engine's thread only, at startup or as a task, because it uses the session. The lock
// is taken just for the last step, for the two values other threads read.
void PreviewEngine::applyFile(const vshot::OpenedComposition& opened) {
    const vshot::CompositionModel& file = opened.composition;
    session_->send(vshot::FrameContent{file, opened.footage, {}, {}}, vshot::kValuesChanged | vshot::kFootageChanged);
    fullSizes_ = vshot::shotSizesOf(file, opened.footage, 1);
    frameWidth_ = file.width;
    frameHeight_ = file.height;
    std::vector<int> watched;
    // Collects controls that have keys and that the plug-in asked to be told about. Their value
    // changes with the frame, so setView() has to ask for visibility again after a move.
    for (const vshot::EffectParam& p : file.params)
        if (!vshot::isConstant(p.track) && size_t(p.info.index) < controls_.size() &&
            (controls_[size_t(p.info.index)].def.flags & PF_ParamFlag_SUPERVISE))
            watched.push_back(p.info.index);
    std::lock_guard<std::mutex> lock(mutex_);
    watchedAnimated_ = watched;
    // The small subtraction absorbs rounding: 24.0000000001 frames count as 24, while 24.5 count
    // as 25. The result is at least 1, so the modulo by frameCount_ is never by zero.
    frameCount_ = std::max(1, int(std::ceil(file.durationFrames - 1e-9)));
}

// Tells the plug-in first and asks second, since the change may alter which controls it hides. The
// answer is also stored, for setView() calls that need no new one.
std::vector<bool> PreviewEngine::notify(int changed, int frame) {
    session_->tellChanged(changed, vshot::hostTimeOfFrame(frame));
    const std::vector<bool> hidden = session_->hidden();
    std::lock_guard<std::mutex> lock(mutex_);
    hidden_ = hidden;
    return hidden;
}

// The frame the page asked for last: from the cache, or rendered and kept.
void PreviewEngine::showAsked(std::unique_lock<std::mutex>& lock) {
    // View and request are copied together under the lock, so the frame rendered and the request
    // it answers belong to the same state even if both change during the render.
    const ViewSettings view = view_;
    const uint64_t request = request_;
    auto hit = cache_.find(keyFor(view));
    if (hit != cache_.end()) {
        PreviewFrame f = *hit->second;
        f.request = request;
        lock.unlock();
        show(f, true);
        return;
    }
    const CacheKey key = keyFor(view);
    lock.unlock();
    PreviewFrame f;
    f.key = keyText(key);
    std::string error;
    // Kept before the check below: a finished frame the page has already left is still good for
    // the cache, and keep() drops it if the file has changed.
    if (renderInto(view, request, f, error)) keep(key, f);
    if (latest_.load() != request) return;  // superseded while rendering
    if (!error.empty()) {
        {
            std::lock_guard<std::mutex> relock(mutex_);
            // A failure counts as an answer. Without this the loop would find the request
            // unanswered and render the same failing frame again and again.
            shownRequest_ = request;
        }
        if (listener_.failure) listener_.failure(PreviewFailure{request, view.frame, error});
        return;
    }
    if (f.png) show(f, false);
}

void PreviewEngine::renderAhead(std::unique_lock<std::mutex>& lock, const ViewSettings& ahead) {
    // Nothing asked for: the frames after the current one. Moving to a
    // frame already cached does not interrupt them.
    const CacheKey key = keyFor(ahead);
    const uint64_t request = request_;
    // Set before ahead_, so that once superseded() compares epochs it finds the one this render
    // began with.
    renderingEpoch_ = epoch_.load();
    ahead_ = true;
    lock.unlock();
    PreviewFrame f;
    f.key = keyText(key);
    std::string error;
    const bool rendered = renderInto(ahead, request, f, error);
    ahead_ = false;
    if (rendered) {
        keep(key, f);
    } else if (!error.empty()) {
        // An empty error means the render was interrupted, which must not stop later frames ahead;
        // a real error does, until update() or a changed view clears the flag.
        std::lock_guard<std::mutex> relock(mutex_);
        aheadFailed_ = true;  // shown when the page goes there
    }
}

void PreviewEngine::run(const std::string& pluginPath, std::shared_ptr<const vshot::OpenedComposition> file,
                        std::function<void(std::exception_ptr)> started) {
    std::unique_ptr<vshot::FrameSession> session;
    try {
        session = std::make_unique<vshot::FrameSession>(pluginPath);
        // Needed before applyFile(), which looks up the flags of animated controls here.
        controls_ = session->controls();
        session_ = session.get();
        applyFile(*file);
        notify(kObjectTypeIndex, 0);
    } catch (...) {
        started(std::current_exception());
        return;
    }
    // Reported only after the first file is applied, so controls() and the hidden list are filled
    // when the constructor returns.
    started(nullptr);

    vhost::Host& host = session_->host();
    host.onProgress = [this](A_long, A_long) -> PF_Err {
        // The plug-in calls this during a render; the cancel code makes it give up a frame nobody
        // waits for.
        return superseded() ? PF_Interrupt_CANCEL : PF_Err_NONE;
    };
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex_);
        ViewSettings ahead;
        // request_ starts at 1 and shownRequest_ at 0, so the first frame is rendered without
        // being asked for. prefetchDue() is tested last and fills `ahead`, which is used only when
        // the other conditions are false.
        wake_.wait(lock, [&] { return stopping_ || !tasks_.empty() || shownRequest_ != request_ || prefetchDue(ahead); });
        if (stopping_) break;
        // Tasks come before frames, so a new file is applied before the frame that should show it.
        // They run unlocked because they take mutex_ themselves.
        if (!tasks_.empty()) {
            Task task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
            continue;
        }
        if (shownRequest_ != request_) showAsked(lock);
        else renderAhead(lock, ahead);
    }
    host.onProgress = nullptr;
}

void PreviewEngine::keep(const CacheKey& key, const PreviewFrame& f) {
    // Workers' frames and the preview's own are kept from two threads: the news
    // of each goes out in the order it was made, so the last told is the latest.
    std::lock_guard<std::mutex> order(cacheNews_);
    std::string ready, current;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Turns away a frame of an older file (key document 1 after update() made it 2), one that
        // would pass the size limit, and one already cached, which would be counted twice in
        // cacheBytes_.
        if (key.document != document_ || cacheBytes_ + f.png->size() > kCacheBytes || cache_.count(key)) return;
        cache_[key] = std::make_shared<PreviewFrame>(f);
        cacheBytes_ += f.png->size();
        ready = readyUnlocked();
        current = keyText(keyFor(view_));
    }
    // Told without mutex_, so the listener may call readers such as readyFrames(); cacheNews_ is
    // still held to keep the order.
    if (listener_.cache) listener_.cache(ready, current);
}

std::string PreviewEngine::readyFrames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return readyUnlocked();
}

std::string PreviewEngine::cacheKey() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return keyText(keyFor(view_));
}

std::shared_ptr<const std::vector<uint8_t>> PreviewEngine::cachedBytes(const std::string& key, int frame) const {
    std::lock_guard<std::mutex> lock(mutex_);
    ViewSettings v = view_;
    v.frame = frame;
    const CacheKey wanted = keyFor(v);
    // The text leaves out the frame, so one key serves a whole set of frames. A key from an
    // earlier file or view gives null even if that frame number is cached.
    if (keyText(wanted) != key) return nullptr;
    const auto hit = cache_.find(wanted);
    return hit == cache_.end() ? nullptr : hit->second->png;
}

std::string PreviewEngine::keyText(const CacheKey& k) {
    char text[64];
    // Document 3 at half size over white reads "3.2.ffffff", and with straight alpha "3.2.s".
    if (k.flatten) std::snprintf(text, sizeof text, "%llu.%d.%02x%02x%02x", (unsigned long long)k.document, k.downsample, k.r, k.g, k.b);
    else std::snprintf(text, sizeof text, "%llu.%d.s", (unsigned long long)k.document, k.downsample);
    return text;
}

std::string PreviewEngine::readyUnlocked() const {
    std::vector<int> frames;
    const CacheKey now = keyFor(view_);
    for (const auto& [k, f] : cache_)
        if (k.document == now.document && k.downsample == now.downsample && k.flatten == now.flatten && k.r == now.r &&
            k.g == now.g && k.b == now.b)
            frames.push_back(k.frame);
    std::string out;
    for (size_t i = 0; i < frames.size();) {
        size_t j = i;
        while (j + 1 < frames.size() && frames[j + 1] == frames[j] + 1) ++j;
        out += (out.empty() ? "" : ",") + std::to_string(frames[i]);
        if (j > i) out += "-" + std::to_string(frames[j]);
        i = j + 1;
    }
    return out;
}

bool PreviewEngine::prefetchDue(ViewSettings& view) const {
    if (aheadInWorkers_ || aheadFailed_ || frameCount_ < 2 || cacheBytes_ >= kCacheBytes) return false;
    for (int step = 1; step <= std::min(kFramesAhead, frameCount_ - 1); ++step) {
        ViewSettings v = view_;
        v.frame = (view_.frame + step) % frameCount_;
        if (!cache_.count(keyFor(v))) {
            view = v;
            return true;
        }
    }
    return false;
}

// The background is zeroed when not flattening, so changing an unused colour does not miss frames
// that are the same. Reads document_, so it needs mutex_.
PreviewEngine::CacheKey PreviewEngine::keyFor(const ViewSettings& v) const {
    return CacheKey{document_, v.frame, v.downsample, v.flatten,
                    v.flatten ? v.background.red : uint8_t(0), v.flatten ? v.background.green : uint8_t(0),
                    v.flatten ? v.background.blue : uint8_t(0)};
}

// Gives true with `out` filled, or false. False with an empty `error` means the frame was
// interrupted, and the callers rely on that to tell it from a failure.
bool PreviewEngine::renderInto(const ViewSettings& view, uint64_t request, PreviewFrame& out, std::string& error) {
    using Clock = std::chrono::steady_clock;
    rendering_ = request;
    const Clock::time_point start = Clock::now();
    // As a shot of it would be: refused with the figure before the machine runs out.
    if (const std::string refusal = vshot::previewMemoryRefusal(fullSizes_, frameWidth_, frameHeight_, view.downsample);
        !refusal.empty()) {
        error = "frame " + std::to_string(view.frame) + ": " + refusal;
        return false;
    }
    vhost::Image image;
    try {
        session_->render(vshot::hostTimeOfFrame(view.frame), view.downsample, vshot::FramePicture::Composition, image);
    } catch (const std::exception& e) {
        // A cancelled render arrives as an exception too, so it is told apart by asking whether
        // the frame is still wanted, not by the exception.
        if (superseded()) {  // interrupted for a newer state
            std::lock_guard<std::mutex> lock(mutex_);
            ++interrupted_;
            return false;
        }
        error = "frame " + std::to_string(view.frame) + ": " + e.what();
        return false;
    }
    // The render can return normally with footage problems noted; such a picture is reported as a
    // failure and not cached.
    if (!session_->footageProblems().empty()) {
        error = "frame " + std::to_string(view.frame) + ": " + session_->footageProblems().front();
        return false;
    }
    out.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    out.request = request;
    out.frame = view.frame;
    out.downsample = view.downsample;
    out.width = image.width;
    out.height = image.height;
    const Clock::time_point encoding = Clock::now();
    out.png = std::make_shared<const std::vector<uint8_t>>(vshot::previewPng(image, view.flatten, view.background));
    out.encodeMilliseconds = std::chrono::duration<double, std::milli>(Clock::now() - encoding).count();
    return true;
}

bool PreviewEngine::superseded() const {
    if (stop_) return true;
    // An asked frame is dropped for any newer request. A frame ahead looks at the epoch, which
    // stays the same when the page moves to a cached frame, so playing through the cache does not
    // cancel it.
    return ahead_ ? epoch_.load() != renderingEpoch_.load() : latest_.load() != rendering_.load();
}

std::shared_ptr<const PreviewFrame> PreviewEngine::stamp(PreviewFrame f, bool cached) {
    f.generation = ++generation_;
    f.cached = cached;
    f.interrupted = interrupted_;
    auto shown = std::make_shared<const PreviewFrame>(f);
    // Generations only grow and the map is ordered by them, so erasing the first entry drops the
    // oldest: generation 17 pushes out generation 1.
    recent_[f.generation] = shown;
    while (recent_.size() > kRecentFrames) recent_.erase(recent_.begin());
    // Marks the request as answered, so the loop does not show it a second time.
    shownRequest_ = f.request;
    return shown;
}

void PreviewEngine::show(PreviewFrame f, bool cached) {
    std::shared_ptr<const PreviewFrame> shown;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        shown = stamp(std::move(f), cached);
    }
    if (listener_.frame) listener_.frame(*shown);
}

// Blocks until the engine's thread has run the task, so it must not be called on that thread, for
// example from a listener called there. An exception from applying the file is thrown again here.
uint64_t PreviewEngine::update(std::shared_ptr<const vshot::OpenedComposition> file, int changed,
                               std::vector<bool>& hidden) {
    // Shared because std::function must be copyable and a promise is not.
    auto done = std::make_shared<std::promise<std::vector<bool>>>();
    std::future<std::vector<bool>> answer = done->get_future();
    uint64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        id = ++request_;
        // Raising both values cancels whatever is being rendered, asked for or ahead, so the task
        // below gets its turn soon.
        latest_ = id;
        ++epoch_;
        ++document_;
        if (workers_) workers_->setComposition(document_, file);
        cache_.clear();
        cacheBytes_ = 0;
        aheadFailed_ = false;
        tasks_.push_back([this, file, changed, done] {
            try {
                applyFile(*file);
                int frame = 0;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    frame = view_.frame;
                }
                done->set_value(notify(changed, frame));
            } catch (...) {
                done->set_exception(std::current_exception());
            }
        });
    }
    wake_.notify_all();
    hidden = answer.get();
    return id;
}

uint64_t PreviewEngine::setView(const ViewSettings& view, std::vector<bool>& hidden,
                                std::shared_ptr<const PreviewFrame>* shown) {
    std::shared_ptr<std::promise<std::vector<bool>>> done;
    std::future<std::vector<bool>> answer;
    std::shared_ptr<const PreviewFrame> fromCache;
    uint64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const bool moved = view.frame != view_.frame;
        // The background counts only when flattening. A change of `playing` alone is stored but
        // makes no new request.
        const bool changed = moved || view.downsample != view_.downsample || view.flatten != view_.flatten ||
                             (view.flatten && (view.background.red != view_.background.red ||
                                               view.background.green != view_.background.green ||
                                               view.background.blue != view_.background.blue));
        const CacheKey kept = keyFor(view);
        const bool sameSettings = view.downsample == view_.downsample && view.flatten == view_.flatten &&
                                  (!view.flatten || (view.background.red == view_.background.red &&
                                                     view.background.green == view_.background.green &&
                                                     view.background.blue == view_.background.blue));
        // Looked up only when just the frame differs: with other settings the cached frames are
        // about to be dropped below.
        const auto hit = changed && sameSettings ? cache_.find(kept) : cache_.end();
        if (changed) {
            id = ++request_;
            latest_ = id;
            if (hit == cache_.end()) ++epoch_;  // the frames ahead wait for this one
        } else {
            id = request_;
        }
        if (hit != cache_.end()) {
            // Shown from here: the engine's thread may be busy rendering ahead.
            PreviewFrame f = *hit->second;
            f.request = id;
            fromCache = stamp(std::move(f), true);
        }
        if (changed) aheadFailed_ = false;
        view_ = view;
        // The cache holds one set of settings at a time: going from half to full size drops the
        // half-size frames. Their size is subtracted before the erase, while the entry still
        // exists.
        for (auto it = cache_.begin(); it != cache_.end();) {
            const CacheKey& k = it->first;
            const bool same = k.downsample == kept.downsample && k.flatten == kept.flatten && k.r == kept.r &&
                              k.g == kept.g && k.b == kept.b && k.document == kept.document;
            if (!same) cacheBytes_ -= it->second->png->size();
            it = same ? std::next(it) : cache_.erase(it);
        }
        // The last known visibility; replaced below by the plug-in's answer when a watched control
        // is animated.
        hidden = hidden_;
        if (moved && !watchedAnimated_.empty()) {
            done = std::make_shared<std::promise<std::vector<bool>>>();
            answer = done->get_future();
            const int watched = watchedAnimated_.front();
            const int frame = view.frame;
            tasks_.push_back([this, done, watched, frame] {
                try {
                    done->set_value(notify(watched, frame));
                } catch (...) {
                    done->set_exception(std::current_exception());
                }
            });
        }
    }
    wake_.notify_all();
    if (workers_) workers_->reconsider();
    // Sent before waiting for the visibility answer, so a cached frame appears even while the
    // engine's thread is busy. mutex_ is free here, so the listener may call back into the
    // engine's readers.
    if (fromCache && listener_.frame) listener_.frame(*fromCache);
    if (done) hidden = answer.get();
    if (shown) *shown = fromCache;
    return id;
}

// Only the last kRecentFrames generations can be found, but a caller holding the shared pointer
// keeps its frame after it leaves the list.
std::shared_ptr<const PreviewFrame> PreviewEngine::frame(uint64_t generation) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = recent_.find(generation);
    return it == recent_.end() ? nullptr : it->second;
}

ViewSettings PreviewEngine::view() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return view_;
}

std::shared_ptr<const PreviewFrame> PreviewEngine::latestFrame() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return recent_.empty() ? nullptr : recent_.rbegin()->second;
}

}  // namespace studio
