/*
 * Works out under which object types and blending modes a control is visible, and words the
 * result. shownUnder asks the visibility rule about one combination; mattersFor tries them all,
 * and mattersForText shortens the list it returns. Choice names and the set of modes are read from
 * the popups in the control table, so both popups must be there.
 */
#include "reference/matters_for.h"

#include <iterator>

#include "params/visibility_rules.h"
#include "reference/control_facts.h"

namespace vref {

using vx::BlendingMode;
using vx::Control;
using vx::ControlKind;
using vx::kControls;
using vx::ObjectType;
using vx::VisibilityRule;

namespace {

const Control& popupAt(PF_ParamIndex index) { return *vx::controlAt(index); }

// The rows of the group starts enclosing `row`, and for a group end the start it closes.
std::vector<int> governingRows(int row) {
    // A stack of the groups still open. The walk stops before `row`, so a group end does not pop
    // its own start: with a start at 0, a slider at 1 and an end at 2, rows 1 and 2 both give {0}.
    std::vector<int> open;
    for (int i = 0; i < row; ++i) {
        if (kControls[i].kind == ControlKind::GroupStart) open.push_back(i);
        if (kControls[i].kind == ControlKind::GroupEnd && !open.empty()) open.pop_back();
    }
    return open;
}

// An index without a rule counts as not hidden.
bool flaggedHidden(PF_ParamIndex index, const VisibilityRule (&rules)[vx::kVisibilityRuleCount]) {
    for (const VisibilityRule& rule : rules)
        if (rule.index == index && rule.hidden) return true;
    return false;
}

std::string listed(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& name : names) s += (s.empty() ? "" : ", ") + name;
    return s;
}

}  // namespace

std::string objectTypeName(ObjectType type) { return choiceName(popupAt(vx::kObjectTypeParam), vx::choiceNumber(type)); }
std::string blendingModeName(BlendingMode mode) {
    return choiceName(popupAt(vx::kBlendingModeParam), vx::choiceNumber(mode));
}

std::vector<BlendingMode> blendingModes() {
    std::vector<BlendingMode> modes;
    // Choices run from 1 to numChoices, and the cast takes each number as the enum's value.
    for (A_long n = 1; n <= popupAt(vx::kBlendingModeParam).numChoices; ++n) modes.push_back(BlendingMode(n));
    return modes;
}

bool shownUnder(const Control& control, Combination combination) {
    VisibilityRule rules[vx::kVisibilityRuleCount];
    vx::visibilityRules(combination.objectType, combination.blendingMode, rules);
    const int row = control.index - vx::kFirstControlIndex;
    if (flaggedHidden(control.index, rules)) return false;
    // Hiding a group flags its start, so a control must also look at every start around it.
    for (int open : governingRows(row))
        if (flaggedHidden(kControls[open].index, rules)) return false;
    return true;
}

std::vector<Combination> mattersFor(const Control& control) {
    std::vector<Combination> shown;
    for (ObjectType type : vx::kObjectTypes)
        for (BlendingMode mode : blendingModes())
            if (shownUnder(control, {type, mode})) shown.push_back({type, mode});
    return shown;
}

std::string mattersForText(const std::vector<Combination>& combinations) {
    if (combinations.empty()) return "nothing";
    const size_t modeCount = blendingModes().size();
    // Compares counts only, which holds as long as no combination is listed twice.
    if (combinations.size() == std::size(vx::kObjectTypes) * modeCount)
        return "every object type and blending mode";
    // Per object type, the blending modes it is shown with.
    std::vector<std::string> types;
    std::vector<std::vector<BlendingMode>> modes;
    for (const Combination& c : combinations) {
        // Only the last type is compared, so combinations of one type must stand together, as
        // mattersFor delivers them. Otherwise a type would be listed twice.
        if (types.empty() || types.back() != objectTypeName(c.objectType)) {
            types.push_back(objectTypeName(c.objectType));
            modes.emplace_back();
        }
        modes.back().push_back(c.blendingMode);
    }
    bool sameModes = true;
    for (const auto& m : modes) sameModes = sameModes && m == modes.front();
    auto modeNames = [](const std::vector<BlendingMode>& m) {
        std::vector<std::string> names;
        for (BlendingMode mode : m) names.push_back(blendingModeName(mode));
        return listed(names);
    };
    // With the same modes for all types, the modes are named once at the end, or not at all when
    // every mode is included. Otherwise each type carries its own: Point shown only with Add and
    // Sphere with every mode give "Point (Add), Sphere".
    if (sameModes) {
        if (modes.front().size() == modeCount) return listed(types);
        return listed(types) + " with Blending Mode " + modeNames(modes.front());
    }
    std::vector<std::string> each;
    for (size_t i = 0; i < types.size(); ++i)
        each.push_back(modes[i].size() == modeCount ? types[i]
                                                                    : types[i] + " (" + modeNames(modes[i]) + ")");
    return listed(each);
}

}  // namespace vref
