// The controls a frei0r host shows, after the look's path: each one control of
// the effect's table, its value 0 to 1 across the control's slider range the way
// frei0r hosts give doubles, choices and checkboxes as doubles too.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "params/controls.h"
#include "composition/keyframes.h"

namespace vfrei0r {

// frei0r's own parameter types (F0R_PARAM_*), kept here so only the entry points
// need frei0r.h.
enum class HostType { Bool = 0, Double = 1, Color = 2, String = 4 };

// A value as the host holds it: one number 0 to 1, or red, green, blue 0 to 1.
using HostValue = std::array<double, 3>;

struct HostParam {
    const vx::Control* control;
    HostType type;
    std::string explanation;  // the mapping, as hosts show it
    HostValue dflt;           // the control's default, mapped
};

// The look's path is frei0r parameter 0; hostParams()[i] is parameter i + 1.
constexpr int kLookParam = 0;
const std::vector<HostParam>& hostParams();
int hostParamCount();  // with the look's

// The value clamped to 0 to 1 a component; `clamped` tells whether it had to be.
HostValue clampedValue(const HostValue& value, bool& clamped);

// The control's value for a host value already clamped, as the host holds it
// (session/set_values.h).
vshot::Value controlValue(const HostParam& param, const HostValue& value);
// Whether that value is the control's default, which leaves the look's value in force.
bool isDefault(const HostParam& param, const HostValue& value);

// "12" for a slider (with its decimals), "Sphere" for a choice, "on", "[10, 20, 30]".
std::string controlValueText(const HostParam& param, const HostValue& value);

}  // namespace vfrei0r
