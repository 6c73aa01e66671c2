/*
 * Turns a control's table entry into the short texts a user reads. Values arrive as 16.16 fixed
 * point and popup choices as numbers into one string of names parted by bars. unitsText and
 * choiceName decode these two forms, and the default and range texts build on them according to
 * the control's kind. A kind to which a range does not apply gives an empty string.
 */
#include "reference/control_facts.h"

#include <cstdio>

namespace vref {

using vx::Control;
using vx::ControlKind;

const char* kindWord(ControlKind kind) {
    switch (kind) {
        case ControlKind::Popup: return "popup";
        case ControlKind::Layer: return "layer";
        case ControlKind::FixedSlider: return "slider";
        case ControlKind::Checkbox: return "checkbox";
        case ControlKind::Color: return "color";
        case ControlKind::GroupStart: return "groupStart";
        case ControlKind::GroupEnd: return "groupEnd";
    }
    return "unknown";
}

std::string unitsText(PF_Fixed value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6f", double(value) / 65536.0);
    std::string s = buf;
    // 310 prints as "310.000000": the cut stops at the point, which protects the 0 of 310, and the
    // point goes next. A raw 16384 prints as "0.250000" and ends as "0.25".
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

std::string choiceName(const Control& popup, A_long choice) {
    if (!popup.choices || choice < 1) return "";
    const char* s = popup.choices;
    // Choices count from 1. For choice 2 of "A|B", n becomes 2 at the bar and the loop's own step
    // then moves s past it to the B. A string that ends first has no such choice.
    for (A_long n = 1; n < choice; ++s) {
        if (!*s) return "";
        if (*s == '|') ++n;
    }
    std::string name;
    for (; *s && *s != '|'; ++s) name += *s;
    return name;
}

std::string defaultText(const Control& control) {
    switch (control.kind) {
        case ControlKind::FixedSlider: return unitsText(control.dflt);
        case ControlKind::Popup: return choiceName(control, control.dflt);
        case ControlKind::Checkbox: return control.dflt ? "on" : "off";
        case ControlKind::Color: {
            // Just holds '#', two hex digits per channel and the terminator.
            char buf[8];
            std::snprintf(buf, sizeof buf, "#%02x%02x%02x", control.colorDefault.red, control.colorDefault.green,
                          control.colorDefault.blue);
            return buf;
        }
        case ControlKind::Layer: return "none";
        default: return "";
    }
}

std::string validRangeText(const Control& control) {
    if (control.kind == ControlKind::FixedSlider)
        return unitsText(control.validMin) + " to " + unitsText(control.validMax);
    if (control.kind == ControlKind::Popup) {
        std::string names;
        for (A_long n = 1; n <= control.numChoices; ++n) names += (n > 1 ? ", " : "") + choiceName(control, n);
        return names;
    }
    return "";
}

std::string sliderRangeText(const Control& control) {
    if (control.kind != ControlKind::FixedSlider) return "";
    return unitsText(control.sliderMin) + " to " + unitsText(control.sliderMax);
}

std::string fullName(const Control& control) {
    std::string path = control.group;
    return path.empty() ? control.name : path + " / " + control.name;
}

}  // namespace vref
