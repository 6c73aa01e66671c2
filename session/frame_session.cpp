/*
 * Keeps one plug-in loaded and brings its host up to date with a composition before frames are
 * rendered. A send rebuilds the host's composition, sets the control values if they changed, and
 * then points the layer controls into the new layer list. Rendering and change notices work on
 * whatever was sent last, so a send has to come first. The footage functions and the session share
 * one log, through which read problems reach the caller.
 */
#include "session/frame_session.h"

#include "composition/frame_time.h"
#include "session/frame_render.h"
#include "session/host_setup.h"

namespace vshot {
namespace {

// Host index of the control reported as changed when no constant that was sent asks for notice.
constexpr int kObjectTypeIndex = 1;

std::unique_ptr<PluginSession> setUpPlugin(const std::string& path) {
    auto plugin = std::make_unique<PluginSession>(path);
    plugin->setUpParameters();
    return plugin;
}

// Back to what the plug-in registered, so a value the composition no longer
// sets does not linger from the one before.
void resetToDefault(vhost::Host& host, int index, const PF_ParamDef& def, int effectLayer) {
    // A type without a case returns early and keeps its animator as well as its value.
    switch (def.param_type) {
        case PF_Param_FIX_SLIDER: host.setFixed(index, fixedToUnits(def.u.fd.dephault)); break;
        case PF_Param_POPUP: host.setPopup(index, def.u.pd.dephault); break;
        case PF_Param_CHECKBOX: host.setCheckbox(index, def.u.bd.dephault != 0); break;
        case PF_Param_COLOR: host.setColor(index, def.u.cd.dephault); break;
        case PF_Param_LAYER:
            // A layer control that defaults to its own layer gets the effect layer's index;
            // otherwise -1 stands for no layer.
            host.setLayer(index, def.layer_default == PF_LayerDefault_MYSELF ? effectLayer : -1);
            break;
        default: return;
    }
    // The default alone is not enough: a track keyed in the previous composition would still drive
    // the control.
    host.setAnimator(index, vhost::ParamAnimator{});
}

// The host asks footage at its own seconds, as it asks a layer's file.
std::map<int, vhost::FootageFn> givenFootage(const SuppliedLayers& layers, double rate) {
    std::map<int, vhost::FootageFn> out;
    for (const auto& given : layers) {
        const auto& picture = given.second;
        out[given.first] = [picture, rate](double seconds) {
            return picture(framesAt(compositionSeconds(seconds, rate), rate));
        };
    }
    return out;
}

}  // namespace

FrameSession::FrameSession(std::unique_ptr<PluginSession> plugin)
    : plugin_(std::move(plugin)), controls_(plugin_->registeredControls()) {}

FrameSession::FrameSession(const std::string& pluginPath) : FrameSession(setUpPlugin(pluginPath)) {}

void FrameSession::send(const FrameContent& content, unsigned changes) {
    // A session that has just registered skips this, so a first send with kRegisterAfresh does not
    // register twice.
    if ((changes & kRegisterAfresh) && !fresh_) {
        plugin_->setUpParameters();
        controls_ = plugin_->registeredControls();
        fresh_ = true;
    }
    // After registration the values must go out whatever the caller names. With kFootageChanged
    // alone on a used session, the layers are rebuilt and the values stay as they are.
    const bool values = fresh_ || (changes & kValuesChanged);
    if (!values && !(changes & kFootageChanged)) return;
    const CompositionModel& file = content.composition;
    vhost::Host& host = plugin_->host();
    host.composition() = hostComposition(file, content.footage, log_, givenFootage(content.layers, file.frameRate));
    if (values) sendValues(content);
    // Runs even when only footage changed, since the assignment above dropped any chooser layers
    // appended to the old list.
    pointLayerControls(host, file);
    fresh_ = false;
}

void FrameSession::sendValues(const FrameContent& content) {
    const CompositionModel& file = content.composition;
    vhost::Host& host = plugin_->host();
    if (!fresh_)
        for (size_t i = 1; i < controls_.size(); ++i) resetToDefault(host, int(i), controls_[i].def, file.effectLayer);
    applyEffectValues(host, file);
    const double rate = file.frameRate;
    // Set after the composition's own values, so that a supplied function takes the place of a
    // keyed track on the same control.
    for (const auto& given : content.values) {
        const auto& value = given.second;
        host.setAnimator(given.first, [value, rate](PF_ParamDef& def, double seconds) {
            setParamValue(def, value(framesAt(seconds, rate)));
        });
    }
    // Remembered for tellSentValuesChanged. Keyed tracks, layer controls and values supplied as
    // functions are left out.
    sentConstants_.clear();
    for (const EffectParam& p : file.params)
        if (isConstant(p.track) && p.info.kind != ParamKind::Layer) sentConstants_.push_back(p.info.index);
}

void FrameSession::tellChanged(int index, A_long time) {
    if (index <= 0 || size_t(index) >= controls_.size() || !(controls_[size_t(index)].def.flags & PF_ParamFlag_SUPERVISE))
        return;
    vhost::Host& host = plugin_->host();
    host.prepare(PF_Cmd_USER_CHANGED_PARAM, time);
    checkPluginResult(host.userChangedParam(index), "the change of parameter " + std::to_string(index));
}

void FrameSession::tellSentValuesChanged(A_long time) {
    std::vector<int> watched;
    for (int index : sentConstants_)
        if (controls_[size_t(index)].def.flags & PF_ParamFlag_SUPERVISE) watched.push_back(index);
    // With constants 3 and 7 sent and only 7 supervised, 7 alone is told. With neither supervised,
    // index 1 is tried, and tellChanged still drops it if that control did not ask.
    if (watched.empty()) watched.push_back(kObjectTypeIndex);
    for (int index : watched) tellChanged(index, time);
}

std::vector<bool> FrameSession::hidden() const {
    std::vector<bool> out(controls_.size());
    for (size_t i = 0; i < out.size(); ++i) out[i] = plugin_->host().hidden(int(i));
    return out;
}

void FrameSession::render(A_long time, int downsample, FramePicture picture, vhost::Image& into) {
    // Cleared in place, not replaced: the footage functions made by the last send hold this same
    // log.
    log_->problems.clear();
    vhost::Host& host = plugin_->host();
    // A render that throws leaves the caller's image as it was.
    into = picture == FramePicture::EffectLayer ? renderOneFrame(host, time, downsample)
                                                : renderCompositionFrame(host, time, downsample);
}

}  // namespace vshot
