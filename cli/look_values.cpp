/*
 * Walks the control catalogue, takes the last value given for each control, drops those equal to
 * the default and lays out the rest as JSON text by hand. Values are compared in the form a
 * control holds them, so one that only differs beyond that precision is not exported.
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

// Null when the control was not given; otherwise a pointer into `values`.
const SetValue* lastFor(const std::vector<SetValue>& values, int index) {
    const SetValue* last = nullptr;
    for (const SetValue& v : values)
        if (v.index == index) last = &v;
    return last;
}

// Clamped before the cast, which would otherwise wrap: 300 gives 255, -4 gives 0.
uint8_t byteOf(double v) { return uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); }

}  // namespace

std::string exportLook(const std::vector<SetValue>& values, bool fit) {
    nlohmann::ordered_json look = nlohmann::ordered_json::object();
    if (fit) look["fit"] = true;
    for (const vshot::ParamInfo& p : vshot::catalogFromControls()) {
        const SetValue* v = lastFor(values, p.index);
        if (!v) continue;
        const vshot::Value& d = p.defaultValue;
        // Here `break` leads on to the write below, while `continue` skips the control.
        switch (p.kind) {
            case vshot::ParamKind::Number:
                if (fixedRounded(v->number) == fixedRounded(d[0])) continue;
                break;
            case vshot::ParamKind::Popup:
                // Choices count from 1, and a number outside the list is dropped.
                if (v->choice == A_long(d[0]) || v->choice < 1 || size_t(v->choice) > p.choices.size()) continue;
                break;
            case vshot::ParamKind::Checkbox:
                if (v->on == (d[0] != 0)) continue;
                break;
            case vshot::ParamKind::Color:
                if (v->color.red == byteOf(d[0]) && v->color.green == byteOf(d[1]) && v->color.blue == byteOf(d[2]))
                    continue;
                break;
            case vshot::ParamKind::Layer: continue;
        }
        look[p.field] = vshot::controlValueJson(p, vshot::valueOf(*v));
    }
    // One control a line, colours on theirs: a look reads and diffs like a list.
    if (look.empty()) return "{}\n";
    std::string text = "{\n";
    for (auto it = look.begin(); it != look.end(); ++it) {
        std::string value = it.value().dump();
        // Arrays are colours; the casts print the parts as whole numbers, as in [255, 128, 0].
        if (it.value().is_array()) value = "[" + std::to_string(int(it.value()[0])) + ", " +
                                           std::to_string(int(it.value()[1])) + ", " +
                                           std::to_string(int(it.value()[2])) + "]";
        text += "  " + nlohmann::ordered_json(it.key()).dump() + ": " + value +
                (std::next(it) == look.end() ? "\n" : ",\n");
    }
    return text + "}\n";
}

}  // namespace vcli
