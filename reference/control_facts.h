// A control's registered facts as a user reads them: its kind, ranges and default
// in the control's own units.
#pragma once

#include <string>

#include "params/controls.h"

namespace vref {

// "popup", "layer", "slider", "checkbox", "color", "groupStart", "groupEnd".
const char* kindWord(vx::ControlKind kind);

// Shortest decimal text of a 16.16 value: 310, -623.5, 0.25.
std::string unitsText(PF_Fixed value);

// The name of a popup's choice number, "" when it has none.
std::string choiceName(const vx::Control& popup, A_long choice);

// The default as a user writes it: 6, Add, on, #000000, none.
std::string defaultText(const vx::Control& control);

// "1 to 10000", "6 choices: Point, Sphere, ..."; "" for kinds without a range.
std::string validRangeText(const vx::Control& control);
std::string sliderRangeText(const vx::Control& control);

// The name with its group path, "Camera / Camera Position / X".
std::string fullName(const vx::Control& control);

}  // namespace vref
