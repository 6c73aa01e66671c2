/*
 * Finds one control in a listing by field, group path or index, and writes out all that is known
 * of it. describedControl does the search and, when nothing fits, turns close field names into the
 * error's hint. describeText then collects label and text pairs from the registered definition,
 * the current value and the control reference, prints them in two columns and adds the wrapped
 * description.
 */
#include "cli/param_describe.h"

#include <sstream>

#include "composition/control_fields.h"
#include "composition/control_values.h"
#include "composition/text_match.h"
#include "errors/errors.h"
#include "reference/control_reference.h"
#include "reference/matters_for.h"
#include "session/set_values.h"

namespace vcli {

namespace {

// A group start adds its own name to its parents', so "Transform / Scale" finds the group Scale
// itself; for other controls the path is that of the enclosing groups.
std::string groupPath(const ListedControl& c) {
    std::vector<std::string> path = c.group;
    if (c.registered.def.param_type == PF_Param_GROUP_START) path.push_back(c.registered.def.name);
    return vshot::joined(path, " / ");
}

// One to three digits. The caller compares with the index as text, so "7" finds control 7 while
// "007" does not.
bool isIndex(const std::string& s) { return !s.empty() && s.size() < 4 && s.find_first_not_of("0123456789") == std::string::npos; }

// The width counts the indent and the joining space: with an indent of 2 and 70 characters on the
// line, a word of 5 makes exactly 78 and stays, one of 6 moves down. A word too long for the width
// gets a line of its own, uncut. Line breaks in the text count as plain spaces.
std::string wrapped(const std::string& text, size_t width, const std::string& indent) {
    std::istringstream words(text);
    std::string out, line, word;
    while (words >> word) {
        if (!line.empty() && indent.size() + line.size() + 1 + word.size() > width) {
            out += indent + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) out += indent + line + "\n";
    return out;
}

std::string rangeText(PF_Fixed lo, PF_Fixed hi) { return vshot::formatUnits(lo) + " to " + vshot::formatUnits(hi); }

// The default comes from the registered definition, the current value from the one read from the
// host, so the right struct must be chosen before its field.
std::string valueNow(const ListedControl& c, bool defaultPart) {
    const PF_ParamDef& def = defaultPart ? c.registered.def : c.value;
    switch (def.param_type) {
        case PF_Param_FIX_SLIDER: return vshot::formatUnits(defaultPart ? def.u.fd.dephault : def.u.fd.value);
        case PF_Param_POPUP: {
            const A_long n = defaultPart ? A_long(def.u.pd.dephault) : def.u.pd.value;
            const std::vector<std::string> names = vshot::splitChoices(c.registered.choices);
            // Popup numbers start at 1: 2 picks names[1]. A number outside the choices is printed
            // as it is, which also keeps the lookup in range.
            return n >= 1 && size_t(n) <= names.size() ? names[size_t(n - 1)] : std::to_string(n);
        }
        case PF_Param_CHECKBOX: return (defaultPart ? def.u.bd.dephault : def.u.bd.value) ? "on" : "off";
        case PF_Param_COLOR: return vshot::hexColor(defaultPart ? def.u.cd.dephault : def.u.cd.value);
        case PF_Param_LAYER: return "none";
        default: return "";
    }
}

}  // namespace

// Returns a reference into controls, which must outlive its use. The first control in list order
// that fits in any of the three ways wins.
const ListedControl& describedControl(const std::vector<ListedControl>& controls, const std::string& what) {
    for (const ListedControl& c : controls) {
        if (isIndex(what) && std::to_string(c.index) == what) return c;
        // Controls without a field are passed over, so an empty WHAT cannot match them here.
        if (!c.field.empty() && vshot::sameIgnoringCase(c.field, what)) return c;
        if (c.registered.def.param_type == PF_Param_GROUP_START && vshot::sameIgnoringCase(groupPath(c), what)) return c;
    }
    std::vector<std::string> fields;
    for (const ListedControl& c : controls) fields.push_back(c.field);
    const std::vector<std::string> close = vshot::closeFieldNames(what, fields);
    std::string hint = close.empty() ? "" : "; did you mean " + vshot::joined(close, ", ") + "?";
    throw verrors::BadInput("--describe " + what + ": no control has this field, group path or index" + hint +
                   " (`voxtera params` lists the fields)");
}

std::string describeText(const ListedControl& c) {
    const PF_ParamDef& def = c.registered.def;
    const vx::Control* control = vx::controlAt(c.index);
    std::string title = def.param_type == PF_Param_GROUP_END ? "(end of " + c.closes + ")" : std::string(def.name);
    if (!c.field.empty()) title += "  (" + c.field + ")";
    std::vector<std::pair<std::string, std::string>> facts;
    std::string where = std::to_string(c.index) + ", " + vshot::kindName(def.param_type);
    if (!c.group.empty()) where += " in " + vshot::joined(c.group, " / ");
    facts.push_back({"control", where});
    if (def.param_type == PF_Param_FIX_SLIDER) {
        facts.push_back({"valid range", rangeText(def.u.fd.valid_min, def.u.fd.valid_max)});
        facts.push_back({"slider range", rangeText(def.u.fd.slider_min, def.u.fd.slider_max) + ", " +
                                             std::to_string(def.u.fd.precision) + " decimals shown"});
    }
    if (def.param_type == PF_Param_POPUP) facts.push_back({"choices", vshot::joined(vshot::splitChoices(c.registered.choices), ", ")});
    // Group starts and ends carry no value, so they get neither a default nor a value line.
    const bool valued = def.param_type != PF_Param_GROUP_START && def.param_type != PF_Param_GROUP_END;
    if (valued) {
        facts.push_back({"default", valueNow(c, true)});
        facts.push_back({"value", valueNow(c, false)});
    }
    facts.push_back({"matters for", control ? vref::mattersForText(vref::mattersFor(*control)) : ""});
    // A control can be hidden by itself or through a group around it; either takes away its
    // effect.
    facts.push_back({"now", c.hidden || c.insideHidden ? "hidden, so it has no effect" : "shown"});

    std::string out = title + "\n";
    // Labels may have at most 14 characters, or the unsigned subtraction wraps round. "slider
    // range", at 12, gets two spaces.
    for (const auto& fact : facts) out += "  " + fact.first + std::string(14 - fact.first.size(), ' ') + fact.second + "\n";
    out += "\n" + wrapped(control ? vref::descriptionOf(*control) : "", 78, "  ");
    return out;
}

}  // namespace vcli
