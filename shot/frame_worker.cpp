#include "shot/frame_worker.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <utility>

#include "composition/footage.h"
#include "composition/frame_time.h"
#include "composition/shot_error.h"
#include "media/frame_sink.h"
#include "media/image_io.h"
#include "session/frame_session.h"
#include "shot/frame_claim.h"
#include "shot/handed_frame.h"
#include "shot/interrupt.h"

namespace vshot {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

// True only for a visible, Normal layer with a single opacity key of 100 and no finite in or out
// point. Opacity with several keys is refused even if they are all 100.
bool showsWhole(const LayerEntry& layer) {
    const LayerLook& look = layer.look;
    return look.visible && look.blending == vhost::BlendingMode::Normal && look.opacity.keys.size() == 1 &&
           look.opacity.keys.front().value[0] == 100 && std::isinf(look.inPoint) && std::isinf(look.outPoint);
}

// A composition whose one shown layer is the effect's still picture, of the
// composition's size, whole and Normal, is the effect's own frame: blending it
// over nothing changes no byte, so the pass over the frame is skipped.
bool effectFrameIsTheFrame(const ShotPlan& plan) {
    const CompositionModel& c = plan.file;
    if (c.effectLayer < 0) return false;
    for (size_t i = 0; i < c.layers.size(); ++i) {
        const LayerEntry& layer = c.layers[i];
        if (layer.type != LayerType::Footage) continue;
        // Layers that are not footage are passed over above. A second visible footage layer means
        // real blending, but a hidden one changes nothing.
        if (int(i) != c.effectLayer) {
            if (layer.look.visible) return false;
            continue;
        }
        const vmedia::FootageSourcePtr& picture = plan.footage.at(i);
        if (!showsWhole(layer) || !picture || picture->changesOverTime()) return false;
        // One probe at the first frame is enough, because a picture that changes over time was
        // refused just before.
        const vmedia::PictureSize size = picture->probe(layer.footage.firstFrame);
        if (size.width != c.width || size.height != c.height) return false;
    }
    return true;
}

// The plug-in loaded and sent the composition; null, told to `events`, when it
// cannot be.
std::unique_ptr<FrameSession> openSession(const ShotPlan& plan, SessionLoad* loaded, FrameEvents& events) {
    try {
        std::unique_ptr<FrameSession> session =
            loaded ? std::make_unique<FrameSession>(loaded->get()) : std::make_unique<FrameSession>(plan.pluginPath);
        session->send(FrameContent{plan.file, plan.footage, {}, {}}, kValuesChanged | kFootageChanged);
        return session;
    } catch (const std::exception& e) {
        events.unusable(e.what());
        return nullptr;
    }
}

// The plug-in's progress told as the frame's, and an interrupt passed to it;
// the host hears no more of it when this goes.
class ProgressHook {
public:
    ProgressHook(vhost::Host& host, FrameEvents& events, const int& frame) : host_(host) {
        // The plug-in repeats a checkpoint often: each new one is told, repeats a few times a second.
        host.onProgress = [&events, &frame, lastReport = Clock::time_point{},
                           lastShown = std::pair<A_long, A_long>{-1, -1}](A_long current, A_long total) mutable -> PF_Err {
            const Clock::time_point now = Clock::now();
            if (now - lastReport >= kProgressInterval || lastShown != std::make_pair(current, total)) {
                lastReport = now;
                lastShown = {current, total};
                events.progress(frame, long(current), long(total));
            }
            return interruptSignal() ? PF_Interrupt_CANCEL : PF_Err_NONE;
        };
    }
    ~ProgressHook() { host_.onProgress = nullptr; }
    ProgressHook(const ProgressHook&) = delete;
    ProgressHook& operator=(const ProgressHook&) = delete;

private:
    vhost::Host& host_;
};

// A rendered frame into its file: a PNG of its own, or one in the video's hidden folder.
void writeFrame(const ShotPlan& plan, const vhost::Image& image, const std::string& path) {
    if (!plan.video.empty()) {
        writeHandedFrame(path, vmedia::filePixels(image, plan.pixels, plan.background));
        return;
    }
    const std::unique_ptr<vmedia::FrameSink> sink =
        vmedia::openFrameSink(path, image.width, image.height, {plan.pngCompression, {}, 0});
    sink->writeFrame(image, plan.pixels, plan.background);
    sink->finish();
}

struct FrameRun {
    const ShotPlan& plan;
    FrameSession& session;
    FrameEvents& events;
    FramePicture picture;
    int frame = 0;  // the one rendering, for its progress
    // Frames another process holds wait until the rest are done: by then it has
    // written them, or died and left them to be taken over.
    std::vector<int> heldElsewhere;

    void render(int f) {
        frame = f;
        events.started(frame);
        vhost::Image image;
        try {
            session.render(hostTimeOfFrame(frame), plan.downsample, picture, image);
        } catch (const std::exception& e) {
            if (interruptSignal()) events.interrupted(frame);
            else events.failed(frame, e.what());
            return;
        }
        if (!session.footageProblems().empty()) {
            events.failed(frame, session.footageProblems().front());
            return;
        }
        const std::string path = outputName(plan.output, frame);
        try {
            writeFrame(plan, image, path);
        } catch (const std::exception& e) {
            events.failed(frame, e.what());
            return;
        }
        events.written(frame, path);
    }

    void claimAndRender(int f, bool wait) {
        FrameClaim claim;
        FrameClaim::Outcome outcome = FrameClaim::Claimed;
        try {
            outcome = FrameClaim::claim(outputName(plan.output, f), wait, claim);
        } catch (const std::exception& e) {
            events.failed(f, e.what());
            return;
        }
        switch (outcome) {
            case FrameClaim::Claimed: render(f); break;
            case FrameClaim::HeldElsewhere: heldElsewhere.push_back(f); break;
            case FrameClaim::AlreadyWritten: events.renderedElsewhere(f); break;
            case FrameClaim::Interrupted: break;
        }
    }
};

}  // namespace

void renderFrames(const ShotPlan& plan, const std::function<bool(int& frame)>& next, FrameEvents& events,
                  SessionLoad* loaded) {
    const std::unique_ptr<FrameSession> session = openSession(plan, loaded, events);
    if (!session) return;
    FrameRun run{plan, *session, events,
                 effectFrameIsTheFrame(plan) ? FramePicture::EffectLayer : FramePicture::Composition, 0, {}};
    const ProgressHook progress(session->host(), events, run.frame);
    int nextFrame = 0;
    while (!interruptSignal() && next(nextFrame)) {
        if (plan.claimFrames) run.claimAndRender(nextFrame, false);
        else run.render(nextFrame);
    }
    for (int f : std::vector<int>(run.heldElsewhere)) {
        if (interruptSignal()) break;
        run.claimAndRender(f, true);
    }
}

}  // namespace vshot
