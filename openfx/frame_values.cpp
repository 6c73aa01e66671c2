/*
 * Reads the OpenFX parameters into the effect's value form, one pass over the catalog per call.
 * controlValuesAt gets a value through valueAt and stores it as a constant track; for a render it
 * also checks the range and looks for movement. Moving controls get a callback that reads the
 * parameter again later, so the effect instance must outlive any use of it.
 */
#include "openfx/frame_values.h"

#include <cmath>
#include <cstdio>

#include "ofxsImageEffect.h"

namespace vofx {
namespace {

std::string numberText(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Colours fill all three numbers, the other kinds only the first. The lookup needs the parameters
// to be defined under their settings fields, as paramName does.
vshot::Value valueAt(OFX::ImageEffect& effect, const vshot::ParamInfo& info, double frame) {
    switch (info.kind) {
        case vshot::ParamKind::Number:
            return {effect.fetchDoubleParam(info.field)->getValueAtTime(frame), 0, 0};
        case vshot::ParamKind::Popup: {
            int choice = 0;
            effect.fetchChoiceParam(info.field)->getValueAtTime(frame, choice);
            // OpenFX choices count from 0, popup values from 1: choice 2 becomes 3.
            return {double(choice + 1), 0, 0};
        }
        case vshot::ParamKind::Checkbox:
            return {effect.fetchBooleanParam(info.field)->getValueAtTime(frame) ? 1.0 : 0.0, 0, 0};
        case vshot::ParamKind::Color: {
            double r = 0, g = 0, b = 0;
            effect.fetchRGBParam(info.field)->getValueAtTime(frame, r, g, b);
            // Channels become whole numbers from 0 to 255: 0.5 gives 128 and 1.7 gives 255. NaN
            // gives 0, because fmax then returns its other argument.
            const auto byte = [](double c) { return std::round(std::fmin(1.0, std::fmax(0.0, c)) * 255.0); };
            return {byte(r), byte(g), byte(b)};
        }
        case vshot::ParamKind::Layer:
            break;
    }
    return {};
}

bool keyed(OFX::ImageEffect& effect, const vshot::ParamInfo& info) {
    switch (info.kind) {
        case vshot::ParamKind::Number:
            return effect.fetchDoubleParam(info.field)->getNumKeys() > 0;
        case vshot::ParamKind::Popup:
            return effect.fetchChoiceParam(info.field)->getNumKeys() > 0;
        case vshot::ParamKind::Checkbox:
            return effect.fetchBooleanParam(info.field)->getNumKeys() > 0;
        case vshot::ParamKind::Color:
            return effect.fetchRGBParam(info.field)->getNumKeys() > 0;
        case vshot::ParamKind::Layer:
            break;
    }
    return false;
}

void checkRange(const vshot::ParamInfo& info, double value, double frame) {
    // The comparison is exact, so a value merely close to an out-of-range default is still
    // refused. Both limits are accepted; NaN fails every comparison and is refused.
    if (info.kind != vshot::ParamKind::Number || value == info.defaultValue[0]) return;
    if (value >= info.validMin && value <= info.validMax) return;
    throw ValueError("parameter " + info.field + " (" + info.name + ") is " + numberText(value) + " at frame " +
                     numberText(frame) + "; it takes a number from " + numberText(info.validMin) + " to " +
                     numberText(info.validMax));
}

// Keyed, or moving without keys (an expression): the API tells keys only, so the
// value is also looked at over the frame that follows, where motion blur's
// sub-frames lie.
bool moves(OFX::ImageEffect& effect, const vshot::ParamInfo& info, double frame, const vshot::Value& atFrame) {
    // A keyed control needs no further reads; an unkeyed one at frame 10 is also read at 10.5 and
    // 11.
    return keyed(effect, info) || valueAt(effect, info, frame + 0.5) != atFrame ||
           valueAt(effect, info, frame + 1) != atFrame;
}

}  // namespace

ControlValues controlValuesAt(OFX::ImageEffect& effect, double frame, bool forRender) {
    const vshot::ParamCatalog& catalog = vshot::paramCatalog();
    ControlValues values;
    for (const vshot::ParamInfo& info : catalog) {
        // Layer controls are clips and have no parameter to fetch.
        if (info.kind == vshot::ParamKind::Layer) continue;
        const vshot::Value v = valueAt(effect, info, frame);
        if (forRender) checkRange(info, v[0], frame);
        values.atFrame.push_back(vshot::EffectParam{info, vshot::constantTrack(v), "parameter " + info.field});
        if (!forRender || !moves(effect, info, frame, v)) continue;
        // The callback copies info and v, so it does not depend on this loop's variables; the
        // effect alone is held by pointer.
        OFX::ImageEffect* host = &effect;
        // Asked from inside the plug-in's own code, which nothing may be thrown through.
        values.moving[info.index] = [host, info, v](double at) noexcept {
            try {
                return valueAt(*host, info, at);
            } catch (...) {
                // A failed read falls back to the value at the frame, so the control holds still
                // for that sub-frame.
                return v;
            }
        };
    }
    return values;
}

}  // namespace vofx
