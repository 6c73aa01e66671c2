#include "reference/ineffective_settings.h"

#include <algorithm>

namespace vref {

namespace {

// "Object Type Point", or with the blending mode where that is what hides it.
std::string underWhat(const Control& control, const std::vector<Combination>& used) {
    if (used.size() != 1) return "any Object Type and Blending Mode this render uses";
    const Combination c = used.front();
    bool otherModeShows = false;
    for (A_long mode = 1; mode <= blendingModeCount(); ++mode)
        otherModeShows = otherModeShows || (mode != c.blendingMode && shownUnder(control, {c.objectType, mode}));
    std::string text = "Object Type " + objectTypeName(c.objectType);
    if (otherModeShows) text += " and Blending Mode " + blendingModeName(c.blendingMode);
    return text;
}

bool hiddenUnderAll(const Control& control, const std::vector<Combination>& used) {
    return !used.empty() && std::none_of(used.begin(), used.end(),
                                         [&](const Combination& c) { return shownUnder(control, c); });
}

}  // namespace

std::vector<std::string> ineffectiveSettings(const std::vector<GivenSetting>& given, const RenderUse& use) {
    std::vector<std::string> lines;
    for (const GivenSetting& g : given) {
        const Control* control = findControlByField(g.field.c_str());
        if (!control || !hiddenUnderAll(*control, use.combinations)) continue;
        lines.push_back(g.origin + " has no effect: \"" + control->name + "\" is hidden under " +
                        underWhat(*control, use.combinations) + "; it matters for " +
                        mattersForText(mattersFor(*control)));
    }
    if (use.driverOn && !use.driverLayerGiven)
        lines.push_back((use.driverOnOrigin.empty() ? std::string("Enable Layer Driver") : use.driverOnOrigin) +
                        " has no effect: no driver layer is given, so every driver value is 0 and the Apply "
                        "Driver To amounts change nothing");
    if (use.driverLayerGiven && !use.driverOn)
        lines.push_back(use.driverLayerOrigin +
                        " has no effect: Enable Layer Driver is off, so the driver layer is never read "
                        "(enableLayerDriver=on turns it on)");
    return lines;
}

}  // namespace vref
