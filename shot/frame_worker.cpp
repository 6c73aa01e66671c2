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
        if (int(i) != c.effectLayer) {
            if (layer.look.visible) return false;
            continue;
        }
        const vmedia::FootageSourcePtr& picture = plan.footage.at(i);
        if (!showsWhole(layer) || !picture || picture->changesOverTime()) return false;
        const vmedia::PictureSize size = picture->probe(layer.footage.firstFrame);
        if (size.width != c.width || size.height != c.height) return false;
    }
    return true;
}

}  // namespace

void renderFrames(const ShotPlan& plan, const std::function<bool(int& frame)>& next, FrameEvents& events,
                  SessionLoad* loaded) {
    std::unique_ptr<FrameSession> session;
    try {
        session = loaded ? std::make_unique<FrameSession>(loaded->get()) : std::make_unique<FrameSession>(plan.pluginPath);
        session->send(FrameContent{plan.file, plan.footage, {}, {}}, kValuesChanged | kFootageChanged);
    } catch (const std::exception& e) {
        events.unusable(e.what());
        return;
    }
    vhost::Host& host = session->host();
    const FramePicture picture = effectFrameIsTheFrame(plan) ? FramePicture::EffectLayer : FramePicture::Composition;

    int frame = 0;
    Clock::time_point lastReport{};
    std::pair<A_long, A_long> lastShown{-1, -1};
    // The plug-in repeats a checkpoint often: each new one is told, repeats a few times a second.
    host.onProgress = [&](A_long current, A_long total) -> PF_Err {
        const Clock::time_point now = Clock::now();
        if (now - lastReport >= kProgressInterval || lastShown != std::make_pair(current, total)) {
            lastReport = now;
            lastShown = {current, total};
            events.progress(frame, long(current), long(total));
        }
        return interruptSignal() ? PF_Interrupt_CANCEL : PF_Err_NONE;
    };

    auto renderClaimed = [&](int f) {
        frame = f;
        events.started(frame);
        vhost::Image image;
        try {
            session->render(hostTimeOfFrame(frame), plan.downsample, picture, image);
        } catch (const std::exception& e) {
            if (interruptSignal()) events.interrupted(frame);
            else events.failed(frame, e.what());
            return;
        }
        if (!session->footageProblems().empty()) {
            events.failed(frame, session->footageProblems().front());
            return;
        }
        const std::string path = outputName(plan.output, frame);
        try {
            if (!plan.video.empty()) {  // into the video's hidden folder
                writeHandedFrame(path, vmedia::filePixels(image, plan.pixels, plan.background));
            } else {
                const std::unique_ptr<vmedia::FrameSink> sink =
                    vmedia::openFrameSink(path, image.width, image.height, {plan.pngCompression, {}, 0});
                sink->writeFrame(image, plan.pixels, plan.background);
                sink->finish();
            }
        } catch (const std::exception& e) {
            events.failed(frame, e.what());
            return;
        }
        events.written(frame, path);
    };

    // Frames another process holds wait until the rest are done: by then it has
    // written them, or died and left them to be taken over.
    std::vector<int> heldElsewhere;
    auto claimAndRender = [&](int f, bool wait) {
        FrameClaim claim;
        FrameClaim::Outcome outcome = FrameClaim::Claimed;
        try {
            outcome = FrameClaim::claim(outputName(plan.output, f), wait, claim);
        } catch (const std::exception& e) {
            events.failed(f, e.what());
            return;
        }
        switch (outcome) {
            case FrameClaim::Claimed: renderClaimed(f); break;
            case FrameClaim::HeldElsewhere: heldElsewhere.push_back(f); break;
            case FrameClaim::AlreadyWritten: events.renderedElsewhere(f); break;
            case FrameClaim::Interrupted: break;
        }
    };

    int nextFrame = 0;
    while (!interruptSignal() && next(nextFrame)) {
        if (plan.claimFrames) claimAndRender(nextFrame, false);
        else renderClaimed(nextFrame);
    }
    for (int f : std::vector<int>(heldElsewhere)) {
        if (interruptSignal()) break;
        claimAndRender(f, true);
    }
    host.onProgress = nullptr;
}

}  // namespace vshot
