#include "reference/matters_for.h"

#include "params/visibility_rules.h"
#include "reference/control_facts.h"

namespace vref {

namespace {

const Control& objectTypeControl() { return *findControlByField("objectType"); }
const Control& blendingModeControl() { return *findControlByField("blendingMode"); }

// The rows of the group starts enclosing `row`, and for a group end the start it closes.
std::vector<int> governingRows(int row) {
    std::vector<int> open;
    for (int i = 0; i < row; ++i) {
        if (kControls[i].kind == ControlKind::GroupStart) open.push_back(i);
        if (kControls[i].kind == ControlKind::GroupEnd && !open.empty()) open.pop_back();
    }
    return open;
}

bool flaggedHidden(PF_ParamIndex index, const VisibilityRule (&rules)[kVisibilityRuleCount]) {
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

int objectTypeCount() { return objectTypeControl().numChoices; }
int blendingModeCount() { return blendingModeControl().numChoices; }
std::string objectTypeName(A_long choice) { return choiceName(objectTypeControl(), choice); }
std::string blendingModeName(A_long choice) { return choiceName(blendingModeControl(), choice); }

bool shownUnder(const Control& control, Combination combination) {
    VisibilityRule rules[kVisibilityRuleCount];
    visibilityRules(combination.objectType, combination.blendingMode, rules);
    const int row = control.index - kFirstControlIndex;
    if (flaggedHidden(control.index, rules)) return false;
    for (int open : governingRows(row))
        if (flaggedHidden(kControls[open].index, rules)) return false;
    return true;
}

std::vector<Combination> mattersFor(const Control& control) {
    std::vector<Combination> shown;
    for (A_long type = 1; type <= objectTypeCount(); ++type)
        for (A_long mode = 1; mode <= blendingModeCount(); ++mode)
            if (shownUnder(control, {type, mode})) shown.push_back({type, mode});
    return shown;
}

std::string mattersForText(const std::vector<Combination>& combinations) {
    if (combinations.empty()) return "nothing";
    if (int(combinations.size()) == objectTypeCount() * blendingModeCount())
        return "every object type and blending mode";
    // Per object type, the blending modes it is shown with.
    std::vector<std::string> types;
    std::vector<std::vector<A_long>> modes;
    for (const Combination& c : combinations) {
        if (types.empty() || types.back() != objectTypeName(c.objectType)) {
            types.push_back(objectTypeName(c.objectType));
            modes.emplace_back();
        }
        modes.back().push_back(c.blendingMode);
    }
    bool sameModes = true;
    for (const auto& m : modes) sameModes = sameModes && m == modes.front();
    auto modeNames = [](const std::vector<A_long>& m) {
        std::vector<std::string> names;
        for (A_long mode : m) names.push_back(blendingModeName(mode));
        return listed(names);
    };
    if (sameModes) {
        if (int(modes.front().size()) == blendingModeCount()) return listed(types);
        return listed(types) + " with Blending Mode " + modeNames(modes.front());
    }
    std::vector<std::string> each;
    for (size_t i = 0; i < types.size(); ++i)
        each.push_back(int(modes[i].size()) == blendingModeCount() ? types[i]
                                                                    : types[i] + " (" + modeNames(modes[i]) + ")");
    return listed(each);
}

}  // namespace vref
