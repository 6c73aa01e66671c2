/*
 * Turns a list of constant values into the text of a look that holds just what differs from the
 * defaults. exportLook walks the control catalog, lets lastFor pick the value that counts and
 * isDefault drop those that change nothing, then lays the JSON out by hand.
 */
#include "cli/look_values.h"

#include <cmath>
#include <iterator>

#include <nlohmann/json.hpp>

#include "composition/control_json.h"
#include "composition/param_catalog.h"
#include "hostapi/fixed_point.h"

namespace vcli {
namespace {

// Runs on to the end, so of several entries for one control the last wins. Its track must hold a
// key, and the pointer is good only as long as values is.
const vshot::Value* lastFor(const std::vector<vshot::EffectParam>& values, int index) {
    const vshot::Value* last = nullptr;
    for (const vshot::EffectParam& v : values)
        if (v.info.index == index) last = &v.track.keys.front().value;
    return last;
}

// Clamped before the cast, which could not hold the rest: 300 gives 255, -4 gives 0, 127.5 gives
// 128.
uint8_t byteOf(double v) { return uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); }

// Whether a value as the host holds it is the control's default.
bool isDefault(const vshot::ParamInfo& p, const vshot::Value& v) {
    const vshot::Value& d = p.defaultValue;
    // Numbers are compared after rounding to fixed point, so a difference lost there does not
    // count. A popup number outside its choices, such as 0 or 4 of three, passes as the default,
    // and so does every layer; neither is exported.
    switch (p.kind) {
        case vshot::ParamKind::Number: return fixedRounded(v[0]) == fixedRounded(d[0]);
        case vshot::ParamKind::Popup:
            return A_long(v[0]) == A_long(d[0]) || v[0] < 1 || size_t(v[0]) > p.choices.size();
        case vshot::ParamKind::Checkbox: return (v[0] != 0) == (d[0] != 0);
        case vshot::ParamKind::Color:
            return byteOf(v[0]) == byteOf(d[0]) && byteOf(v[1]) == byteOf(d[1]) && byteOf(v[2]) == byteOf(d[2]);
        case vshot::ParamKind::Layer: return true;
    }
    return true;
}

}  // namespace

std::string exportLook(const std::vector<vshot::EffectParam>& values, bool fit) {
    // The ordered type keeps insertion order, which here is the catalog's.
    nlohmann::ordered_json look = nlohmann::ordered_json::object();
    if (fit) look["fit"] = true;
    for (const vshot::ParamInfo& p : vshot::paramCatalog()) {
        const vshot::Value* v = lastFor(values, p.index);
        if (v && !isDefault(p, *v)) look[p.field] = vshot::controlValueJson(p, *v);
    }
    // One control a line, colours on theirs: a look reads and diffs like a list.
    if (look.empty()) return "{}\n";
    std::string text = "{\n";
    for (auto it = look.begin(); it != look.end(); ++it) {
        std::string value = it.value().dump();
        if (it.value().is_array()) value = "[" + std::to_string(int(it.value()[0])) + ", " +
                                           std::to_string(int(it.value()[1])) + ", " +
                                           std::to_string(int(it.value()[2])) + "]";
        text += "  " + nlohmann::ordered_json(it.key()).dump() + ": " + value +
                (std::next(it) == look.end() ? "\n" : ",\n");
    }
    return text + "}\n";
}

}  // namespace vcli
