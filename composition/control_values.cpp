/*
 * Converts between the host's parameter records and the text a user sees: fixed-point numbers,
 * popup choices, type names and colours. The functions keep no state, and both choice lookups
 * answer 0 for none, so a caller can try one and then the other.
 */
#include "composition/control_values.h"

#include <cmath>
#include <cstdio>

#include "composition/text_match.h"

namespace vshot {

std::string formatUnits(PF_Fixed v) {
    // 1/65536 needs 16 decimals to be exact; 6 tell every value a user can type apart.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6f", fixedToUnits(v));
    std::string s = buf;
    // "310.000000" is trimmed to "310." and then loses the point; the point stops the trim, so the
    // zero of 310 itself stays.
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

std::vector<std::string> splitChoices(const std::string& choiceString) {
    if (choiceString.empty()) return {};
    return splitAt(choiceString, '|');
}

int choiceNamed(const std::vector<std::string>& choices, const std::string& name) {
    for (size_t i = 0; i < choices.size(); ++i)
        if (sameIgnoringCase(choices[i], name)) return int(i + 1);
    return 0;
}

int choiceNumbered(double number, size_t count) {
    // The range is checked before the cast to int; 2.5, 0, count + 1 and NaN all give 0.
    return number == std::floor(number) && number >= 1 && number <= double(count) ? int(number) : 0;
}

const char* kindName(PF_ParamType type) {
    switch (type) {
        case PF_Param_POPUP: return "popup";
        case PF_Param_LAYER: return "layer";
        case PF_Param_FIX_SLIDER: return "slider";
        case PF_Param_CHECKBOX: return "checkbox";
        case PF_Param_COLOR: return "color";
        case PF_Param_GROUP_START: return "groupStart";
        case PF_Param_GROUP_END: return "groupEnd";
    }
    return "unknown";
}

std::string hexColor(const PF_Pixel& p) {
    // Room for "#", six hex digits and the terminator, which is exact for byte channels.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", p.red, p.green, p.blue);
    return buf;
}

}  // namespace vshot
