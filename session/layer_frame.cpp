/*
 * Renders one picture of the effect from layers held in memory. A value list is prepared first, by
 * lookConstants and withLayerFraming, then renderLayerFrame registers the parameters afresh,
 * builds the composition, applies the list and renders, all on the session's one host. Where a
 * list names an index twice, the later entry counts.
 */
#include "session/layer_frame.h"

#include <cmath>

#include "composition/layer_fit.h"
#include "composition/param_catalog.h"
#include "session/frame_render.h"

namespace vshot {
namespace {

constexpr int kObjectTypeIndex = 1;

// The pointer aims into `values`, so it holds only while that vector is unchanged; null means the
// index is not set.
const SetValue* lastFor(const std::vector<SetValue>& values, int index) {
    const SetValue* last = nullptr;
    for (const SetValue& v : values)
        if (v.index == index) last = &v;
    return last;
}


}  // namespace

void applyAndNotify(PluginSession& session, const std::vector<SetValue>& values) {
    const std::vector<RegisteredControl> controls = session.registeredControls();
    // Every value is in place before the first notification, so the plug-in reacts to the complete
    // set and not to a half-applied one.
    applySetValues(session.host(), values);
    std::vector<int> changed;
    for (const SetValue& v : values)
        if (controls[size_t(v.index)].def.flags & PF_ParamFlag_SUPERVISE) changed.push_back(v.index);
    if (changed.empty()) changed.push_back(kObjectTypeIndex);
    for (int index : changed)
        checkPluginResult(session.host().userChangedParam(index), "the change of parameter " + std::to_string(index));
}

std::vector<SetValue> lookConstants(const Look& look) {
    std::vector<SetValue> out;
    // Reads the first key of each track, so a track needs at least one key.
    for (const EffectParam& p : look.params)
        if (p.info.kind != ParamKind::Layer)  // the look reader refuses them
            out.push_back(setValueOf(p.info, p.track.keys.front().value));
    return out;
}

std::vector<SetValue> withLayerFraming(const std::vector<SetValue>& values, int width, int height) {
    const ParamCatalog catalog = catalogFromControls();
    const ParamInfo* angle = findParam(catalog, "viewAngle");
    const SetValue* givenAngle = lastFor(values, angle->index);
    const double viewAngle = givenAngle ? givenAngle->number : angle->defaultValue[0];
    std::vector<SetValue> out = values;
    for (const FittedValue& f : fitToLayer(catalog, width, height, viewAngle)) {
        // Looks in `values`, not `out`: whatever the caller set beats the fitted number.
        if (lastFor(values, f.param->index)) continue;
        SetValue s;
        s.index = f.param->index;
        s.kind = PF_Param_FIX_SLIDER;
        s.number = f.value;
        out.push_back(s);
    }
    return out;
}

vhost::Image renderLayerFrame(PluginSession& session, const LayerFrame& frame) {
    session.setUpParameters();
    FrameLayers layers;
    layers.input = frame.input;
    layers.driver = frame.driver;
    setUpComposition(session.host(), layers);
    applyAndNotify(session, frame.values);
    // Seconds become host time units, rounded to the nearest: 0.5 s at a time scale of 3000 gives
    // 1500.
    const A_long time = A_long(std::lround(frame.seconds * double(session.host().timeScale())));
    return renderOneFrame(session.host(), time, 1);
}

}  // namespace vshot
