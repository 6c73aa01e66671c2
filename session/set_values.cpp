#include "session/set_values.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "composition/color_parse.h"
#include "composition/shot_error.h"
#include "composition/text_match.h"
#include "host/host.h"
#include "hostapi/fixed_point.h"
#include "params/choices.h"

namespace vshot {
namespace {

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

[[noreturn]] void refuse(const SetArgument& arg, const PF_ParamDef& def, const std::string& allowed) {
    throw ShotInputError("--set " + arg.text + ": " + arg.key + " (" + quoted(def.name) + ") " + allowed);
}

std::optional<double> parseNumber(const std::string& s) {
    if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return std::nullopt;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

SetValue valueFor(const SetArgument& arg, PF_ParamType kind) {
    SetValue out;
    out.index = arg.index;
    out.kind = kind;
    return out;
}

SetValue sliderValue(const SetArgument& arg, const PF_ParamDef& def) {
    const PF_FixedSliderDef& fd = def.u.fd;
    const std::string range =
        "takes a number from " + vshot::formatUnits(fd.valid_min) + " to " + vshot::formatUnits(fd.valid_max);
    std::optional<double> v = parseNumber(arg.value);
    if (!v) refuse(arg, def, range + "; " + quoted(arg.value) + " is not a number");
    double fixed = std::round(*v * kFixedOne);
    if (fixed < double(fd.valid_min) || fixed > double(fd.valid_max))
        refuse(arg, def, range + "; " + arg.value + " is outside that range");
    SetValue out = valueFor(arg, PF_Param_FIX_SLIDER);
    out.number = *v;
    return out;
}

SetValue popupValue(const SetArgument& arg, const vshot::RegisteredControl& control) {
    std::vector<std::string> choices = vshot::splitChoices(control.choices);
    const int count = std::min(int(control.def.u.pd.num_choices), int(choices.size()));
    choices.resize(size_t(std::max(count, 0)));
    int choice = vshot::choiceNamed(choices, arg.value);
    if (!choice) {
        std::optional<double> n = parseNumber(arg.value);
        if (n) choice = vshot::choiceNumbered(*n, choices.size());
    }
    if (choice) {
        SetValue out = valueFor(arg, PF_Param_POPUP);
        out.choice = A_long(choice);
        return out;
    }
    refuse(arg, control.def,
           "has no choice " + quoted(arg.value) + "; choices: " + vshot::joined(choices, ", ") + " (or 1-" +
               std::to_string(count) + ")");
}

SetValue checkboxValue(const SetArgument& arg, const PF_ParamDef& def) {
    const std::string v = vshot::lowered(arg.value);
    SetValue out = valueFor(arg, PF_Param_CHECKBOX);
    if (v == "on" || v == "1" || v == "true") out.on = true;
    else if (v == "off" || v == "0" || v == "false") out.on = false;
    else refuse(arg, def, "is a checkbox: on/off, 1/0 or true/false");
    return out;
}

SetValue colorValue(const SetArgument& arg, const PF_ParamDef& def) {
    std::optional<vshot::Rgb> rgb = vshot::parseColor(arg.value);
    if (!rgb) refuse(arg, def, "takes a colour: " + vshot::colorForms());
    SetValue out = valueFor(arg, PF_Param_COLOR);
    out.color = PF_Pixel{255, rgb->red, rgb->green, rgb->blue};
    return out;
}

}  // namespace

std::vector<std::string> closeFieldNames(const std::string& key, const std::vector<std::string>& fieldNames) {
    const std::string k = vshot::lowered(key);
    std::vector<std::pair<size_t, std::string>> scored;
    for (const std::string& name : fieldNames) {
        if (name.empty()) continue;
        const std::string n = vshot::lowered(name);
        size_t d = vshot::editDistance(k, n);
        bool contains = k.size() >= 3 && (n.find(k) != std::string::npos || k.find(n) != std::string::npos);
        if (d <= std::max<size_t>(2, k.size() / 3) || contains) scored.emplace_back(contains ? 0 : d, name);
    }
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (size_t i = 0; i < scored.size() && i < 6; ++i) out.push_back(scored[i].second);
    return out;
}

SetArgument parseSetArgument(const std::string& text, const std::vector<std::string>& fieldNames) {
    size_t eq = text.find('=');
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
        if (vshot::sameIgnoringCase(fieldNames[i], key)) {
            caseless = int(i);
            ++caselessCount;
        }
    }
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

SetValue checkSetValue(const SetArgument& arg, const vshot::RegisteredControl& control) {
    const PF_ParamDef& def = control.def;
    switch (def.param_type) {
        case PF_Param_FIX_SLIDER: return sliderValue(arg, def);
        case PF_Param_POPUP: return popupValue(arg, control);
        case PF_Param_CHECKBOX: return checkboxValue(arg, def);
        case PF_Param_COLOR: return colorValue(arg, def);
        case PF_Param_LAYER:
            refuse(arg, def,
                   std::string("is a layer and is not set with --set; render chooses it with ") +
                       (arg.index == vx::kDriverLayerParam ? "--driver-layer FILE.png" : "--source-layer FILE.png"));
        default: refuse(arg, def, "carries no value");
    }
}

std::vector<SetValue> checkSetValues(const std::vector<SetArgument>& args,
                                     const std::vector<vshot::RegisteredControl>& controls) {
    std::vector<SetValue> out;
    for (const SetArgument& arg : args) {
        if (arg.index <= 0 || size_t(arg.index) >= controls.size())
            throw ShotInputError("--set " + arg.text + ": the plug-in registered no control " +
                           std::to_string(arg.index) + " for " + arg.key);
        out.push_back(checkSetValue(arg, controls[size_t(arg.index)]));
    }
    return out;
}

Value valueOf(const SetValue& v) {
    switch (v.kind) {
        case PF_Param_POPUP: return {double(v.choice), 0, 0};
        case PF_Param_CHECKBOX: return {v.on ? 1.0 : 0.0, 0, 0};
        case PF_Param_COLOR: return {double(v.color.red), double(v.color.green), double(v.color.blue)};
        default: return {v.number, 0, 0};
    }
}

SetValue setValueOf(const ParamInfo& info, const Value& v) {
    const auto byteOf = [](double x) { return uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, x)))); };
    SetValue s;
    s.index = info.index;
    switch (info.kind) {
        case ParamKind::Number: s.kind = PF_Param_FIX_SLIDER; s.number = v[0]; break;
        case ParamKind::Popup: s.kind = PF_Param_POPUP; s.choice = A_long(std::lround(v[0])); break;
        case ParamKind::Checkbox: s.kind = PF_Param_CHECKBOX; s.on = v[0] != 0; break;
        case ParamKind::Color: s.kind = PF_Param_COLOR; s.color = PF_Pixel{255, byteOf(v[0]), byteOf(v[1]), byteOf(v[2])}; break;
        case ParamKind::Layer: s.kind = PF_Param_LAYER; break;
    }
    return s;
}

void applySetValues(vhost::Host& host, const std::vector<SetValue>& values) {
    for (const SetValue& v : values) {
        switch (v.kind) {
            case PF_Param_FIX_SLIDER: host.setFixed(v.index, v.number); break;
            case PF_Param_POPUP: host.setPopup(v.index, v.choice); break;
            case PF_Param_CHECKBOX: host.setCheckbox(v.index, v.on); break;
            case PF_Param_COLOR: host.setColor(v.index, v.color); break;
            default: break;
        }
    }
}

}  // namespace vshot
