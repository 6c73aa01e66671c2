#include "session/layer_frame.h"

#include <algorithm>
#include <cmath>

#include "composition/layer_fit.h"
#include "composition/param_catalog.h"
#include "composition/input_compositions.h"

namespace vshot {
namespace {

constexpr int kObjectTypeIndex = 1;

const SetValue* lastFor(const std::vector<SetValue>& values, int index) {
    const SetValue* last = nullptr;
    for (const SetValue& v : values)
        if (v.index == index) last = &v;
    return last;
}


}  // namespace

void applyAndNotify(PluginSession& session, const std::vector<SetValue>& values) {
    const std::vector<RegisteredControl> controls = session.registeredControls();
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
        if (lastFor(values, f.param->index)) continue;
        SetValue s;
        s.index = f.param->index;
        s.kind = PF_Param_FIX_SLIDER;
        s.number = f.value;
        out.push_back(s);
    }
    return out;
}

vhost::Image renderLayerFrame(FrameSession& session, const LayerFrame& frame) {
    CompositionModel layer = handedLayerComposition(frame.input->width, frame.input->height, bool(frame.driver));
    const ParamCatalog catalog = catalogFromControls();
    for (const SetValue& v : frame.values) {
        const ParamInfo* info = nullptr;
        for (const ParamInfo& p : catalog)
            if (p.index == v.index) info = &p;
        std::vector<EffectParam>& params = layer.params;
        params.erase(std::remove_if(params.begin(), params.end(),
                                    [&v](const EffectParam& p) { return p.info.index == v.index; }),
                     params.end());
        params.push_back(EffectParam{*info, constantTrack(valueOf(v)), info->field});
    }
    SuppliedLayers pictures{{0, [input = frame.input](double) { return input; }}};
    if (frame.driver) pictures[1] = [driver = frame.driver](double) { return driver; };
    session.send(FrameContent{layer, LayerFootage(layer.layers.size()), pictures, {}},
                 kRegisterAfresh | kValuesChanged | kFootageChanged);
    const A_long time = A_long(std::lround(frame.seconds * double(session.host().timeScale())));
    session.tellSentValuesChanged(time);
    vhost::Image picture;
    session.render(time, 1, FramePicture::EffectLayer, picture);
    return picture;
}

}  // namespace vshot
