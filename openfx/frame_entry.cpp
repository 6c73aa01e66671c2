#include "openfx/frame_entry.h"

#include <cmath>

#include "composition/frame_time.h"
#include "hostapi/fixed_point.h"
#include "session/frame_render.h"
#include "session/layer_frame.h"

namespace vofx {
namespace {

uint8_t channelByte(double v) { return uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); }

void fillValue(PF_ParamDef& def, const vshot::ParamInfo& info, const vshot::Value& v) {
    switch (info.kind) {
        case vshot::ParamKind::Number: def.u.fd.value = fixedRounded(v[0]); break;
        case vshot::ParamKind::Popup: def.u.pd.value = A_long(std::lround(v[0])); break;
        case vshot::ParamKind::Checkbox: def.u.bd.value = v[0] != 0 ? 1 : 0; break;
        case vshot::ParamKind::Color:
            def.u.cd.value.red = channelByte(v[0]);
            def.u.cd.value.green = channelByte(v[1]);
            def.u.cd.value.blue = channelByte(v[2]);
            break;
        case vshot::ParamKind::Layer: break;
    }
}

void addFootage(vhost::Host& host, int param, const char* name, const vhost::FootageFn& footage) {
    if (!footage) return;
    vhost::Layer layer;
    layer.name = name;
    layer.objectType = AEGP_ObjectType_AV;
    layer.footage = footage;
    layer.visible = false;  // only the effect reads it
    host.composition().layers.push_back(layer);
    host.setLayer(param, int(host.composition().layers.size()) - 1);
}

void setUpFrame(vshot::PluginSession& session, const OfxFrame& frame) {
    session.setUpParameters();
    vhost::Host& host = session.host();
    vshot::FrameLayers layers;
    layers.input = frame.input;
    vshot::setUpComposition(host, layers);
    vhost::Composition& comp = host.composition();
    comp.frameRate = frame.frameRate;
    comp.durationFrames = std::floor(frame.frame) + 2;
    vshot::applyAndNotify(session, frame.values.atFrame);
    // After the notifications, whose commands would otherwise fetch them at time 0.
    addFootage(host, vx::kLayerToUseParam, "source layer", frame.source);
    addFootage(host, vx::kDriverLayerParam, "driver layer", frame.driver);
    vshot::PluginSession* s = &session;
    for (const AnimatedControl& a : frame.values.animated) {
        auto at = a.at;
        const vshot::ParamInfo info = a.info;
        host.setAnimator(info.index, [s, at, info](PF_ParamDef& def, double seconds) {
            fillValue(def, info, at(frameOfSeconds(*s, seconds)));
        });
    }
}

// The frame's layers and animators reach into the OpenFX instance and its clips,
// which the host may destroy once the render returns: the session keeps none of
// them past the frame.
class FrameScope {
public:
    explicit FrameScope(vshot::PluginSession& session) : session_(session) {}
    ~FrameScope() {
        vhost::Host& host = session_.host();
        host.onProgress = nullptr;
        std::vector<vhost::Layer>& layers = host.composition().layers;
        if (layers.size() > 1) layers.resize(1);
        try {
            session_.setUpParameters();
        } catch (...) {
            // the next frame sets them up again, and says what fails
        }
    }
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;

private:
    vshot::PluginSession& session_;
};

}  // namespace

double frameOfSeconds(vshot::PluginSession& session, double seconds) {
    return seconds * double(session.host().timeScale()) / double(vshot::kUnitsPerFrame);
}

vhost::Image renderFrame(vshot::PluginSession& session, const OfxFrame& frame, bool& stopped) {
    stopped = false;
    FrameScope scope(session);
    setUpFrame(session, frame);
    vhost::Host& host = session.host();
    host.onProgress = [&frame, &stopped](A_long current, A_long total) -> PF_Err {
        if (!frame.progress || frame.progress(total > 0 ? double(current) / double(total) : 0)) return PF_Err_NONE;
        stopped = true;
        return PF_Interrupt_CANCEL;
    };
    const A_long time = A_long(std::lround(frame.frame * vshot::kUnitsPerFrame));
    return vshot::renderOneFrame(host, time, frame.downsample);
}

std::vector<bool> hiddenControls(vshot::PluginSession& session, const ControlValues& values) {
    session.setUpParameters();
    vshot::applyAndNotify(session, values.atFrame);
    std::vector<bool> hidden(vx::kParamCount, false);
    for (int i = 1; i < vx::kParamCount; ++i) hidden[size_t(i)] = session.host().hidden(i);
    return hidden;
}

}  // namespace vofx
