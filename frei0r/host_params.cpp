/*
 * Builds the list of host parameters once from a fixed choice of the effect's controls, then turns
 * each value the host gives, 0 to 1, into the control's own units. describe maps a control's
 * default down to 0 to 1 and controlValue maps back up, so a change to one kind in either needs
 * its match in the other. isDefault and controlValueText both start from controlValue, so they
 * judge and print the same rounded value. Host values go through clampedValue first, since nothing
 * after it checks the range.
 */
#include "frei0r/host_params.h"

#include <cmath>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "composition/control_values.h"

namespace vfrei0r {
namespace {

// What a designer reaches for while shaping a look inside an editor: what is
// drawn and how it blends, its sizes and sampling (the biggest levers on both
// the picture and the speed), the transform that animates well with host keys,
// the camera's angle and distance, depth spread, fog and the driver's depth.
// Everything else comes from the look file.
constexpr const char* kChosen[] = {
    "objectType",      "blendingMode",      "brightness",      "pointSize",        "pointXDownsample",
    "pointYDownsample", "sphereSize",        "sphereXDownsample", "sphereYDownsample", "gridSize",
    "positionZ",       "rotationX",         "rotationY",       "rotationZ",        "spreadZ",
    "viewAngle",       "cameraPositionZ",   "enableFog",       "fogColor",         "fogStartingDepth",
    "fogEndingDepth",  "applyDriverToZ",
};

// Matches the field's name, not the name shown to users. A name in kChosen that the table lacks
// throws on the first call of hostParams().
const vx::Control& controlNamed(const char* field) {
    for (const vx::Control& c : vx::kControls)
        if (std::strcmp(c.field.name, field) == 0) return c;
    throw std::logic_error(std::string("no control has the field ") + field);
}

double sliderMin(const vx::Control& c) { return fixedToDouble(c.sliderMin); }
double sliderMax(const vx::Control& c) { return fixedToDouble(c.sliderMax); }

// Rounded to the decimals the control shows, so 0.25 of 1-20 is 5.75 and not
// 5.7499999; integer sliders (downsampling) land on whole numbers.
double sliderUnits(const vx::Control& c, double v) {
    const double scale = std::pow(10.0, c.decimals);
    return std::round((sliderMin(c) + v * (sliderMax(c) - sliderMin(c))) * scale) / scale;
}

// Six significant digits, not six decimals: a third prints as 0.333333, and 5.50 as 5.5.
std::string numberText(double v) {
    std::ostringstream s;
    s.precision(6);
    s << v;
    return s.str();
}

// Choices count from 1 and spread evenly over 0 to 1: of 5, choice 2 sits at 0.25. A lone choice
// gives 0 instead of dividing by zero.
double choiceFraction(int choice, int count) { return count > 1 ? double(choice - 1) / double(count - 1) : 0; }

// Undoes choiceFraction, taking the nearest choice: of 5, 0.3 gives 0.3 * 4 = 1.2, rounded to 1,
// so choice 2. An input outside 0 to 1 would give a choice outside the list, which
// controlValueText uses as an index.
int choiceOf(const vx::Control& c, double v) { return 1 + int(std::lround(v * double(c.numChoices - 1))); }

// An empty group means none; the pointer itself must not be null, as its first character is read.
std::string groupedName(const vx::Control& c) {
    return *c.group ? std::string(c.group) + " / " + c.name : std::string(c.name);
}

HostParam describe(const vx::Control& c) {
    // Keeps the address of the table's own entry, so `c` must outlive the parameter.
    HostParam p{&c, HostType::Double, groupedName(c), {0, 0, 0}};
    switch (c.kind) {
        case vx::ControlKind::Popup: {
            const std::vector<std::string> names = vshot::splitChoices(c.choices);
            p.dflt[0] = choiceFraction(c.dflt, c.numChoices);
            p.explanation += ", the nearest of:";
            for (int i = 0; i < c.numChoices; ++i)
                p.explanation += " " + numberText(choiceFraction(i + 1, c.numChoices)) + " " + names[size_t(i)] +
                                 (i + 1 < c.numChoices ? "," : "");
            break;
        }
        case vx::ControlKind::Checkbox:
            p.type = HostType::Bool;
            p.dflt[0] = c.dflt ? 1 : 0;
            break;
        case vx::ControlKind::Color:
            p.type = HostType::Color;
            p.dflt = {c.colorDefault.red / 255.0, c.colorDefault.green / 255.0, c.colorDefault.blue / 255.0};
            p.explanation += ", red, green, blue 0-1 each for 0-255";
            break;
        case vx::ControlKind::FixedSlider: {
            const double d = fixedToDouble(c.dflt);
            // On a slider from 1 to 20, a default of 5.75 becomes 4.75 / 19 = 0.25. The range must
            // not be empty, or this divides by zero.
            p.dflt[0] = (d - sliderMin(c)) / (sliderMax(c) - sliderMin(c));
            p.explanation += ": 0-1 for " + numberText(sliderMin(c)) + " to " + numberText(sliderMax(c)) +
                             " (default " + numberText(d) + " = " + numberText(p.dflt[0]) + ")";
            break;
        }
        // Throwing here keeps other kinds out of the list, so the default cases further down can
        // take whatever is left to be a slider.
        default: throw std::logic_error(std::string("a frei0r parameter cannot show ") + c.name);
    }
    p.explanation += "; at the default the look's value holds";
    return p;
}

}  // namespace

const std::vector<HostParam>& hostParams() {
    // Built on the first call. The order of kChosen sets the parameter numbers, so an entry
    // inserted midway renumbers those after it.
    static const std::vector<HostParam> params = [] {
        std::vector<HostParam> out;
        for (const char* field : kChosen) out.push_back(describe(controlNamed(field)));
        return out;
    }();
    return params;
}

int hostParamCount() { return int(hostParams().size()) + 1; }

HostValue clampedValue(const HostValue& value, bool& clamped) {
    HostValue out = value;
    clamped = false;
    // All three components are checked, so one the control's kind ignores can set `clamped` too.
    for (double& v : out) {
        // NaN fails both comparisons; it is no value, so it becomes the low end.
        if (!(v >= 0)) {
            v = 0;
            clamped = true;
        } else if (v > 1) {
            v = 1;
            clamped = true;
        }
    }
    return out;
}

vshot::Value controlValue(const HostParam& param, const HostValue& value) {
    const vx::Control& c = *param.control;
    // Rounding undoes the division by 255 in describe exactly, which lets isDefault compare
    // colours with ==.
    const auto byte = [](double v) { return double(std::lround(v * 255)); };
    switch (c.kind) {
        case vx::ControlKind::Popup: return {double(choiceOf(c, value[0])), 0, 0};
        case vx::ControlKind::Checkbox: return {value[0] >= 0.5 ? 1.0 : 0.0, 0, 0};
        case vx::ControlKind::Color: return {byte(value[0]), byte(value[1]), byte(value[2])};
        default: return {sliderUnits(c, value[0]), 0, 0};
    }
}

bool isDefault(const HostParam& param, const HostValue& value) {
    const vx::Control& c = *param.control;
    const vshot::Value v = controlValue(param, value);
    switch (c.kind) {
        case vx::ControlKind::Popup: return A_long(v[0]) == c.dflt;
        case vx::ControlKind::Checkbox: return (v[0] != 0) == (c.dflt != 0);
        case vx::ControlKind::Color:
            return v[0] == c.colorDefault.red && v[1] == c.colorDefault.green && v[2] == c.colorDefault.blue;
        // Compared in fixed point, as the table stores it, after rounding to the shown decimals:
        // from 1 to 20 with two decimals, 0.2501 gives 5.7519, then 5.75, and still matches a
        // default of 5.75.
        default: return fixedRounded(v[0]) == c.dflt;
    }
}

std::string controlValueText(const HostParam& param, const HostValue& value) {
    const vshot::Value v = controlValue(param, value);
    switch (param.control->kind) {
        case vx::ControlKind::Popup: return vshot::splitChoices(param.control->choices)[size_t(v[0] - 1)];
        case vx::ControlKind::Checkbox: return v[0] != 0 ? "on" : "off";
        case vx::ControlKind::Color:
            return "[" + std::to_string(int(v[0])) + ", " + std::to_string(int(v[1])) + ", " + std::to_string(int(v[2])) +
                   "]";
        default: return numberText(v[0]);
    }
}

}  // namespace vfrei0r
