/*
 * Renders a single frame of an effect on a layer through a plug-in session. Look parameters become
 * host values, withLayerFraming can add the ones that fit the layer's size, and renderLayerFrame
 * applies them, notifies the plug-in and renders.
 */
#include "shot/layer_frame.h"

#include <cmath>

#include "shot/frame_render.h"
#include "shot/layer_fit.h"
#include "shot/param_catalog.h"

namespace vshot {
namespace {

constexpr int kObjectTypeIndex = 1;

// The last entry wins when an index is repeated; null when there is none. The pointer is into the
// given vector and lasts only while that is unchanged.
const SetValue* lastFor(const std::vector<SetValue>& values, int index) {
    const SetValue* last = nullptr;
    for (const SetValue& v : values)
        if (v.index == index) last = &v;
    return last;
}

// Clamps before rounding, so 300 becomes 255, -4 becomes 0 and 127.5 becomes 128.
uint8_t byteOf(double v) { return uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); }

}  // namespace

// Each index is used directly on the control list, so it must lie within it. All values are
// applied before the first notification, so the plug-in sees the complete set.
void applyAndNotify(PluginSession& session, const std::vector<SetValue>& values) {
    const std::vector<RegisteredControl> controls = session.registeredControls();
    applySetValues(session.host(), values);
    std::vector<int> changed;
    for (const SetValue& v : values)
        if (controls[size_t(v.index)].def.flags & PF_ParamFlag_SUPERVISE) changed.push_back(v.index);
    // With no supervised parameter among the values, one change is still announced so that the
    // plug-in gets at least one notification.
    if (changed.empty()) changed.push_back(kObjectTypeIndex);
    for (int index : changed)
        checkPluginResult(session.host().userChangedParam(index), "the change of parameter " + std::to_string(index));
}

std::vector<SetValue> lookConstants(const Look& look) {
    std::vector<SetValue> out;
    for (const EffectParam& p : look.params) {
        // Only the first key is read, so a track with several keys contributes just its starting
        // value.
        const Value& v = p.track.keys.front().value;
        SetValue s;
        s.index = p.info.index;
        switch (p.info.kind) {
            case ParamKind::Number:
                s.kind = PF_Param_FIX_SLIDER;
                s.number = v[0];
                break;
            case ParamKind::Popup:
                s.kind = PF_Param_POPUP;
                s.choice = A_long(std::lround(v[0]));
                break;
            case ParamKind::Checkbox:
                s.kind = PF_Param_CHECKBOX;
                s.on = v[0] != 0;
                break;
            case ParamKind::Color:
                s.kind = PF_Param_COLOR;
                s.color = PF_Pixel{255, byteOf(v[0]), byteOf(v[1]), byteOf(v[2])};
                break;
            // This continues the outer loop, so no entry is pushed for the layer.
            case ParamKind::Layer: continue;  // the look reader refuses them
        }
        out.push_back(s);
    }
    return out;
}

std::vector<SetValue> withLayerFraming(const std::vector<SetValue>& values, int width, int height) {
    const ParamCatalog catalog = catalogFromControls();
    const ParamInfo* angle = findParam(catalog, "viewAngle");
    // The fit depends on the view angle, so a given angle takes precedence over the catalog's
    // default.
    const SetValue* givenAngle = lastFor(values, angle->index);
    const double viewAngle = givenAngle ? givenAngle->number : angle->defaultValue[0];
    std::vector<SetValue> out = values;
    for (const FittedValue& f : fitToLayer(catalog, width, height, viewAngle)) {
        // A value the caller gave is kept; only the missing ones are filled in.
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
    // Parameters are set up first, because applying values needs the registered controls.
    session.setUpParameters();
    FrameLayers layers;
    layers.input = frame.input;
    layers.driver = frame.driver;
    setUpComposition(session.host(), layers);
    applyAndNotify(session, frame.values);
    // Rounded to the nearest tick, so a product just under a whole tick does not fall to the one
    // before.
    const A_long time = A_long(std::lround(frame.seconds * double(session.host().timeScale())));
    return renderOneFrame(session.host(), time, 1);
}

}  // namespace vshot
