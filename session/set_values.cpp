/*
 * Turns KEY=VALUE text into constant tracks, throwing ShotInputError on the first bad argument.
 * Parsing resolves the key to a field's exact spelling; checking then finds that spelling in the
 * catalog, reads the value and converts it to the host's form. No state is kept between calls.
 */
#include "session/set_values.h"

#include <algorithm>
#include <cmath>

#include "composition/control_value_reader.h"
#include "composition/shot_error.h"
#include "composition/text_match.h"
#include "params/choices.h"

namespace vshot {
namespace {

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Being noreturn lets checkSetValue end in a call to this without returning a value.
[[noreturn]] void refuse(const SetArgument& arg, const ParamInfo& info, const std::string& allowed) {
    throw ShotInputError("--set " + arg.text + ": " + arg.key + " (" + quoted(info.name) + ") " + allowed);
}

}  // namespace

std::vector<std::string> closeFieldNames(const std::string& key, const std::vector<std::string>& fieldNames) {
    const std::string k = vshot::lowered(key);
    std::vector<std::pair<size_t, std::string>> scored;
    for (const std::string& name : fieldNames) {
        if (name.empty()) continue;
        const std::string n = vshot::lowered(name);
        size_t d = vshot::editDistance(k, n);
        // Keys under three letters skip containment, since they would turn up inside too many
        // names.
        bool contains = k.size() >= 3 && (n.find(k) != std::string::npos || k.find(n) != std::string::npos);
        // The limit is 2 edits for keys up to eight letters and 3 from nine. Containment scores 0,
        // ranking level with an exact match however long the name.
        if (d <= std::max<size_t>(2, k.size() / 3) || contains) scored.emplace_back(contains ? 0 : d, name);
    }
    // Stable, so equal scores stay in control order, which also decides who makes the cut of six.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (size_t i = 0; i < scored.size() && i < 6; ++i) out.push_back(scored[i].second);
    return out;
}

SetArgument parseSetArgument(const std::string& text, const std::vector<std::string>& fieldNames) {
    size_t eq = text.find('=');
    // Splits at the first '=', so the value may hold more of them or be empty; an empty key is
    // refused.
    if (eq == std::string::npos || eq == 0)
        throw ShotInputError("--set " + text + ": expected KEY=VALUE, e.g. objectType=Sphere");
    SetArgument arg;
    arg.text = text;
    arg.value = text.substr(eq + 1);
    const std::string key = text.substr(0, eq);
    int caseless = -1, caselessCount = 0;
    for (size_t i = 0; i < fieldNames.size(); ++i) {
        if (fieldNames[i].empty()) continue;
        if (fieldNames[i] == key) {
            arg.index = int(i);
            arg.key = key;
            return arg;
        }
        // Only noted for now, as an exact match further on still wins.
        if (vshot::sameIgnoringCase(fieldNames[i], key)) {
            caseless = int(i);
            ++caselessCount;
        }
    }
    // Two or more fields differing only in case are ambiguous, so the key falls through to the
    // error with suggestions.
    if (caselessCount == 1) {
        arg.index = caseless;
        arg.key = fieldNames[size_t(caseless)];
        return arg;
    }
    std::vector<std::string> close = closeFieldNames(key, fieldNames);
    std::string hint = close.empty() ? "" : "; did you mean " + vshot::joined(close, ", ") + "?";
    throw ShotInputError("--set " + text + ": unknown key " + quoted(key) + hint +
                   " (`voxtera params` lists every key in its field column)");
}

EffectParam checkSetValue(const SetArgument& arg, const ParamInfo& info) {
    if (info.kind == ParamKind::Layer)
        refuse(arg, info,
               std::string("is a layer and is not set with --set; render chooses it with ") +
                   (info.index == vx::kDriverLayerParam ? "--driver-layer FILE.png" : "--source-layer FILE.png"));
    try {
        return EffectParam{info, constantTrack(heldValue(info, readControlValue(info, arg.value))), "--set " + info.field};
    } catch (const ValueRefused& r) {
        refuse(arg, info, typedWords(info, r));
    }
}

// Keeps argument order and repeats: a key given twice yields two entries.
std::vector<EffectParam> checkSetValues(const std::vector<SetArgument>& args, const ParamCatalog& catalog) {
    std::vector<EffectParam> out;
    for (const SetArgument& arg : args) {
        const ParamInfo* info = findParam(catalog, arg.key);
        if (!info) throw ShotInputError("--set " + arg.text + ": the effect has no control " + quoted(arg.key));
        out.push_back(checkSetValue(arg, *info));
    }
    return out;
}

Value heldValue(const ParamInfo& info, const Value& v) {
    // Clamps before rounding: 254.6 gives 255, 300 gives 255 and -3 gives 0. A NaN becomes 0,
    // because fmax returns its other operand.
    const auto byteOf = [](double x) { return double(std::lround(std::fmin(255.0, std::fmax(0.0, x)))); };
    switch (info.kind) {
        case ParamKind::Popup: return {double(A_long(std::lround(v[0]))), 0, 0};
        case ParamKind::Checkbox: return {v[0] != 0 ? 1.0 : 0.0, 0, 0};
        case ParamKind::Color: return {byteOf(v[0]), byteOf(v[1]), byteOf(v[2])};
        // Unused places are zeroed, so nothing left in them by the reader is carried along.
        default: return {v[0], 0, 0};
    }
}

}  // namespace vshot
