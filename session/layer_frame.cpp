/*
 * Builds effect values as constant tracks and renders one frame from them. Values are matched by
 * host index, so a later constant replaces an earlier one, while framing only fills gaps. Framing
 * has to follow whatever sets the view angle, because the fit reads it from the list.
 */
#include "session/layer_frame.h"

#include <algorithm>
#include <cmath>

#include "composition/layer_fit.h"
#include "composition/param_catalog.h"
#include "session/set_values.h"

namespace vshot {

void putConstant(std::vector<EffectParam>& params, const EffectParam& value) {
    // `value` must not refer into `params`: erasing shifts the elements before the push reads it.
    params.erase(std::remove_if(params.begin(), params.end(),
                                [&value](const EffectParam& p) { return p.info.index == value.info.index; }),
                 params.end());
    params.push_back(value);
}

std::vector<EffectParam> lookConstants(const Look& look) {
    std::vector<EffectParam> out;
    for (const EffectParam& p : look.params)
        if (p.info.kind != ParamKind::Layer)  // the look reader refuses them
            out.push_back(EffectParam{p.info, constantTrack(heldValue(p.info, p.track.keys.front().value)), p.path});
    return out;
}

void putLayerFraming(std::vector<EffectParam>& params, int width, int height) {
    const ParamCatalog& catalog = paramCatalog();
    const auto given = [&params](int index) {
        return std::find_if(params.begin(), params.end(), [index](const EffectParam& p) { return p.info.index == index; });
    };
    const ParamInfo* angle = findParam(catalog, "viewAngle");
    const auto givenAngle = given(angle->index);
    // Copied out here because the pushes below can invalidate `givenAngle`. Only the first key
    // counts, so the track must have one.
    const double viewAngle = givenAngle != params.end() ? givenAngle->track.keys.front().value[0] : angle->defaultValue[0];
    for (const FittedValue& f : fitToLayer(catalog, width, height, viewAngle))
        if (given(f.param->index) == params.end())
            params.push_back(EffectParam{*f.param, constantTrack(f.value), "fit"});
}

vhost::Image renderLayerFrame(FrameSession& session, const LayerFrame& frame) {
    // Keyed by layer index: 0 is the input, 1 the driver. Both ignore the time asked.
    SuppliedLayers pictures{{0, [input = frame.input](double) { return input; }}};
    if (frame.driver) pictures[1] = [driver = frame.driver](double) { return driver; };
    const CompositionModel& layer = frame.composition;
    session.send(FrameContent{layer, LayerFootage(layer.layers.size()), pictures, {}},
                 kRegisterAfresh | kValuesChanged | kFootageChanged);
    // Rounded, not truncated: 0.29 s at a scale of 100 computes as 28.999..., which must become
    // 29.
    const A_long time = A_long(std::lround(frame.seconds * double(session.host().timeScale())));
    session.tellSentValuesChanged(time);
    vhost::Image picture;
    session.render(time, 1, FramePicture::EffectLayer, picture);
    return picture;
}

}  // namespace vshot
