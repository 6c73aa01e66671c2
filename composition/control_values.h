// Reading a registered control the way a user sees it: fixed-point numbers in the
// control's own units, popup choice strings as a list.
#pragma once

#include <string>
#include <vector>

#include "hostapi/effect_api.h"
#include "hostapi/fixed_point.h"

namespace vshot {

// A control as the host received it, with the copy of its choice string.
struct RegisteredControl {
    PF_ParamDef def{};
    std::string choices;  // "A|B|C" for popups, "" otherwise
};

inline double fixedToUnits(PF_Fixed v) { return fixedToDouble(v); }

// Shortest decimal text of a 16.16 value: 310, -623.5, 0.25.
std::string formatUnits(PF_Fixed v);

std::vector<std::string> splitChoices(const std::string& choiceString);

// A popup value as a user gives it: the choice's name in any case, or its
// number. Both return the choice number from 1, or 0 for none.
int choiceNamed(const std::vector<std::string>& choices, const std::string& name);
int choiceNumbered(double number, size_t count);

// "popup", "layer", "slider", "checkbox", "color", "groupStart", "groupEnd" ("unknown" otherwise).
const char* kindName(PF_ParamType type);

std::string hexColor(const PF_Pixel& p);

}  // namespace vshot
