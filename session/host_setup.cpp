/*
 * Translates a composition model into what the host takes: layers whose streams are functions of
 * seconds, constant control values, and animators for keyed ones. Times arrive in seconds and are
 * turned into composition frames before a track is read. The closures hold copies of their tracks,
 * so they do not depend on the model staying alive. The host's composition must be in place before
 * layer controls are pointed, because a keyed one appends a layer to it.
 */
#include "session/host_setup.h"

#include <cmath>

#include "composition/frame_time.h"
#include "composition/layer_fit.h"
#include "hostapi/fixed_point.h"

namespace vshot {

namespace {

uint8_t channelByte(double v) { return uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); }

// Where a camera or a light stands and where it points; the point of interest
// is the layer's anchor point.
template <typename Values>
void addPlacementStreams(vhost::Layer& layer, const Values& v, double rate) {
    layer.streams[AEGP_LayerStream_POSITION] = tripleStream(v.position, rate);
    layer.streams[AEGP_LayerStream_ANCHORPOINT] = tripleStream(v.pointOfInterest, rate);
    layer.streams[AEGP_LayerStream_ROTATE_X] = componentStream(v.rotation, 0, rate);
    layer.streams[AEGP_LayerStream_ROTATE_Y] = componentStream(v.rotation, 1, rate);
    // The third rotation component goes to the plain rotation stream, which is the turn about z: a
    // rotation of (0, 0, 30) sets this one to 30.
    layer.streams[AEGP_LayerStream_ROTATION] = componentStream(v.rotation, 2, rate);
    layer.streams[AEGP_LayerStream_ORIENTATION] = tripleStream(v.orientation, rate);
}

vhost::Layer cameraLayer(const LayerEntry& entry, double rate) {
    vhost::Layer layer;
    layer.name = entry.name;
    layer.objectType = AEGP_ObjectType_CAMERA;
    const CameraValues& c = entry.camera;
    addPlacementStreams(layer, c, rate);
    layer.streams[AEGP_LayerStream_ZOOM] = numberStream(c.zoom, rate);
    layer.streams[AEGP_LayerStream_FOCUS_DISTANCE] = numberStream(c.focusDistance, rate);
    layer.streams[AEGP_LayerStream_APERTURE] = numberStream(c.aperture, rate);
    return layer;
}

vhost::Layer lightLayer(const LayerEntry& entry, double rate) {
    vhost::Layer layer;
    layer.name = entry.name;
    layer.objectType = AEGP_ObjectType_LIGHT;
    const LightValues& l = entry.light;
    layer.lightType = l.type;
    addPlacementStreams(layer, l, rate);
    layer.streams[AEGP_LayerStream_COLOR] = colorStream(l.color, rate);
    layer.streams[AEGP_LayerStream_INTENSITY] = numberStream(l.intensity, rate);
    layer.streams[AEGP_LayerStream_CONE_ANGLE] = numberStream(l.coneAngle, rate);
    return layer;
}

// Writes only the value fields of the definition. A colour's alpha is left alone, so the caller
// has to pass a definition that already holds a valid one. Layer controls are not written here, as
// pointLayerControls sets them.
void setValue(PF_ParamDef& def, ParamKind kind, const Value& v) {
    switch (kind) {
        case ParamKind::Number: def.u.fd.value = fixedRounded(v[0]); break;
        case ParamKind::Popup: def.u.pd.value = A_long(std::lround(v[0])); break;
        case ParamKind::Checkbox: def.u.bd.value = v[0] != 0 ? 1 : 0; break;
        case ParamKind::Color:
            def.u.cd.value.red = channelByte(v[0]);
            def.u.cd.value.green = channelByte(v[1]);
            def.u.cd.value.blue = channelByte(v[2]);
            break;
        case ParamKind::Layer: break;
    }
}

}  // namespace

// Chooses the kind from the registered type rather than from the catalog, for callers that have
// only the definition. Types without a case, layers included, stay untouched.
void setParamValue(PF_ParamDef& def, const Value& value) {
    switch (def.param_type) {
        case PF_Param_FIX_SLIDER: setValue(def, ParamKind::Number, value); break;
        case PF_Param_POPUP: setValue(def, ParamKind::Popup, value); break;
        case PF_Param_CHECKBOX: setValue(def, ParamKind::Checkbox, value); break;
        case PF_Param_COLOR: setValue(def, ParamKind::Color, value); break;
        default: break;
    }
}

vhost::StreamFn numberStream(const Track& track, double rate) { return componentStream(track, 0, rate); }

// The track is captured by value, so the stream can outlive the composition it was read from. The
// component must be a valid index into Value, 0 to 2 for a triple.
vhost::StreamFn componentStream(const Track& track, size_t component, double rate) {
    return [track, component, rate](double seconds) {
        AEGP_StreamVal2 v{};
        v.one_d = valueAt(track, framesAt(seconds, rate))[component];
        return v;
    };
}

vhost::StreamFn tripleStream(const Track& track, double rate) {
    return [track, rate](double seconds) {
        const Value x = valueAt(track, framesAt(seconds, rate));
        AEGP_StreamVal2 v{};
        v.three_d = AEGP_ThreeDVal{x[0], x[1], x[2]};
        return v;
    };
}

vhost::StreamFn colorStream(const Track& track, double rate) {
    return [track, rate](double seconds) {
        const Value x = valueAt(track, framesAt(seconds, rate));
        AEGP_StreamVal2 v{};
        // Alpha comes first in this struct and is fixed at opaque; red, green and blue pass
        // through unscaled.
        v.color = AEGP_ColorVal{1.0, x[0], x[1], x[2]};
        return v;
    };
}

// Searches denominators 1 to 1000 for the fraction nearest to the ratio. For 1.5, denominator 1
// gives 2/1 with an error of 0.5, then denominator 2 gives 3/2 exactly and the search ends.
PF_RationalScale aspectRatio(double pixelAspect) {
    PF_RationalScale best{1, 1};
    double bestError = 1e300;
    for (A_u_long den = 1; den <= 1000; ++den) {
        const A_long num = A_long(std::lround(pixelAspect * den));
        const double error = std::fabs(double(num) / den - pixelAspect);
        // A zero numerator is refused, so a ratio as small as 0.0001 keeps the initial 1/1. The
        // margin makes a later fraction win only by being truly closer: 2/2 does not replace 1/1
        // over rounding noise.
        if (num > 0 && error < bestError - 1e-12) {
            best = {num, den};
            bestError = error;
        }
        if (bestError < 1e-9) break;
    }
    return best;
}

// Makes one host layer per entry, in the same order, so the effect layer's index and the values of
// layer controls hold for both lists. The function only builds and returns the composition; the
// caller assigns it to the host.
vhost::Composition hostComposition(const CompositionModel& file, const LayerFootage& footage,
                                   std::shared_ptr<FootageLog> log, const std::map<int, vhost::FootageFn>& given) {
    vhost::Composition c;
    c.width = file.width;
    c.height = file.height;
    c.frameRate = file.frameRate;
    c.durationFrames = file.durationFrames;
    c.pixelAspect = aspectRatio(file.pixelAspect);
    c.motionBlur = file.motionBlur;
    c.shutterAngle = file.shutterAngle;
    c.effectLayer = file.effectLayer;
    for (size_t i = 0; i < file.layers.size(); ++i) {
        const LayerEntry& entry = file.layers[i];
        if (entry.type == LayerType::Camera) {
            c.layers.push_back(cameraLayer(entry, file.frameRate));
        } else if (entry.type == LayerType::Light) {
            c.layers.push_back(lightLayer(entry, file.frameRate));
        } else {
            vhost::Layer layer;
            layer.name = entry.name;
            layer.objectType = AEGP_ObjectType_AV;
            // Only a layer without a handed picture function looks up its opened footage, so the
            // entry of a handed one may be null.
            const auto handed = given.find(int(i));
            layer.footage = handed != given.end() ? handed->second
                                                  : footageFunction(entry.footage, footage.at(i), file.frameRate, log);
            const LayerLook& look = entry.look;
            layer.visible = look.visible;
            layer.blending = look.blending;
            // A constant 100 leaves the opacity stream unset. The test at frame 0 is enough
            // because the track is known to be constant by then.
            if (!isConstant(look.opacity) || numberAt(look.opacity, 0) != 100)
                layer.opacity = numberStream(look.opacity, file.frameRate);
            layer.inPoint = secondsAt(look.inPoint, file.frameRate);
            layer.outPoint = secondsAt(look.outPoint, file.frameRate);
            c.layers.push_back(layer);
        }
    }
    return c;
}

// Takes just the keyed controls that are not layers. Constants are set directly by
// applyEffectValues, so a track goes one way or the other.
std::vector<std::pair<int, vhost::ParamAnimator>> paramAnimators(const CompositionModel& file) {
    std::vector<std::pair<int, vhost::ParamAnimator>> animators;
    const double rate = file.frameRate;
    for (const EffectParam& p : file.params) {
        if (isConstant(p.track) || p.info.kind == ParamKind::Layer) continue;
        // Local copies for the closure, which the host calls long after this loop has moved on.
        const Track track = p.track;
        const ParamKind kind = p.info.kind;
        animators.emplace_back(p.info.index, [track, kind, rate](PF_ParamDef& def, double seconds) {
            setValue(def, kind, valueAt(track, framesAt(seconds, rate)));
        });
    }
    return animators;
}

namespace {

const EffectParam* paramNamed(const CompositionModel& file, const std::string& field) {
    for (const EffectParam& p : file.params)
        if (p.info.field == field) return &p;
    return nullptr;
}

// The fitted values the effect block does not give itself, following a keyed
// view angle (the loader checked they stay in range).
void applyFit(vhost::Host& host, const CompositionModel& file) {
    const ParamCatalog& catalog = paramCatalog();
    const EffectParam* angle = paramNamed(file, "viewAngle");
    // Without a view angle in the composition, the control's catalog default serves as a constant
    // track.
    const Track angleTrack = angle ? angle->track : constantTrack(findParam(catalog, "viewAngle")->defaultValue[0]);
    const std::vector<std::string>& fields = fittedFields();
    // Worked out at frame 0. Entry i belongs to field i, so both lists must keep the same order. A
    // keyed angle uses this result only to find each control's index.
    const std::vector<FittedValue> fitted = fitToLayer(catalog, file.fitWidth, file.fitHeight, numberAt(angleTrack, 0));
    for (size_t i = 0; i < fields.size(); ++i) {
        // A value the composition gives itself takes precedence over the fitted one.
        if (paramNamed(file, fields[i])) continue;
        const int index = fitted[i].param->index;
        if (isConstant(angleTrack)) {
            host.setFixed(index, fitted[i].value);
            continue;
        }
        const double rate = file.frameRate;
        const int width = file.fitWidth, height = file.fitHeight;
        // Repeats the whole fit at the view angle of the moment and picks out entry i, so that the
        // framing follows the angle between keys and in sub-frames too.
        host.setAnimator(index, [angleTrack, rate, width, height, i](PF_ParamDef& def, double seconds) {
            const double viewAngle = numberAt(angleTrack, framesAt(seconds, rate));
            setValue(def, ParamKind::Number, Value{fitToLayer(paramCatalog(), width, height, viewAngle)[i].value, 0, 0});
        });
    }
}

}  // namespace

// Sets constants first, then animators, and the fit last, which fills in only fields the
// composition leaves out. Layer controls are skipped because they depend on the host's layer list.
void applyEffectValues(vhost::Host& host, const CompositionModel& file) {
    for (const EffectParam& p : file.params) {
        if (!isConstant(p.track) || p.info.kind == ParamKind::Layer) continue;
        const Value& v = p.track.keys.front().value;
        switch (p.info.kind) {
            case ParamKind::Number: host.setFixed(p.info.index, v[0]); break;
            case ParamKind::Popup: host.setPopup(p.info.index, int(std::lround(v[0]))); break;
            case ParamKind::Checkbox: host.setCheckbox(p.info.index, v[0] != 0); break;
            case ParamKind::Color: {
                // Starts from the host's current definition because setValue fills in red, green
                // and blue only; the alpha passed on is the one already there.
                PF_ParamDef def = host.valueAt(p.info.index, 0);
                setValue(def, ParamKind::Color, v);
                host.setColor(p.info.index, def.u.cd.value);
                break;
            }
            case ParamKind::Layer: break;
        }
    }
    for (auto& [index, animator] : paramAnimators(file)) host.setAnimator(index, animator);
    if (file.fit) applyFit(host, file);
}

// A constant control is given its layer index directly. The host takes a single index per control,
// so a keyed one points to an added hidden layer whose footage picks the source at each time. Call
// it once after each new host composition, as every call appends such layers again.
void pointLayerControls(vhost::Host& host, const CompositionModel& file) {
    for (const EffectParam& p : file.params) {
        if (p.info.kind != ParamKind::Layer) continue;
        if (isConstant(p.track)) {
            host.setLayer(p.info.index, int(std::lround(p.track.keys.front().value[0])));
            continue;
        }
        std::vector<vhost::Layer>& layers = host.composition().layers;
        std::vector<vhost::FootageFn> sources;
        // The footage functions are copied before the push below, which may move the layers.
        // Cameras and lights stay in the list, with whatever footage they hold, so that positions
        // match layer indices.
        for (const vhost::Layer& l : layers) sources.push_back(l.footage);
        const Track track = p.track;
        const double rate = file.frameRate;
        vhost::Layer chooser;
        chooser.name = p.info.field + " (chosen layer)";
        chooser.objectType = AEGP_ObjectType_AV;
        chooser.visible = false;  // only the effect reads it
        chooser.footage = [sources, track, rate](double seconds) -> vhost::ImagePtr {
            const long chosen = std::lround(numberAt(track, framesAt(seconds, rate)));
            // A negative index, one past the list or a layer without footage gives no picture.
            // With keys going from 0 to 1, a value of 0.4 rounds to layer 0 and 0.6 to layer 1.
            if (chosen < 0 || size_t(chosen) >= sources.size() || !sources[size_t(chosen)]) return nullptr;
            return sources[size_t(chosen)](seconds);
        };
        // Added at the end, so the indices of the composition's own layers do not shift. With
        // three layers, the first chooser gets index 3.
        layers.push_back(chooser);
        host.setLayer(p.info.index, int(layers.size()) - 1);
    }
}

// Sends everything in one go for a host whose composition is already set; a session calls the two
// steps apart, to skip values that did not change.
void applyEffectParams(vhost::Host& host, const CompositionModel& file) {
    applyEffectValues(host, file);
    pointLayerControls(host, file);
}

}  // namespace vshot
