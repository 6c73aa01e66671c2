/*
 * Compares the settings a user gave with what the render uses and words a warning for each one
 * that cannot matter. Each given field is looked up in the control table and tested against every
 * combination of the render with shownUnder; being shown under a single one is enough to keep it
 * quiet. The layer driver is judged afterwards from the flags in RenderUse, so its line follows
 * the others.
 */
#include "reference/ineffective_settings.h"

#include <algorithm>

namespace vref {

using vx::BlendingMode;
using vx::Control;

namespace {

template <typename T>
void addOnce(std::vector<T>& list, T item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// "Object Type Point", "Object Type Point or Grid", with the blending mode where
// another mode would show the control.
std::string underWhat(const Control& control, const std::vector<Combination>& used) {
    std::vector<vx::ObjectType> types;
    std::vector<BlendingMode> modes;
    for (const Combination& c : used) addOnce(types, c.objectType), addOnce(modes, c.blendingMode);
    bool otherModeShows = false;
    // The mode is worth naming only if an unused mode would show the control for a type already in
    // use. If Point with Normal hides it but Point with Add shows it, the text names Normal too;
    // if no mode helps, the type alone is the reason.
    for (vx::ObjectType type : types)
        for (BlendingMode mode : blendingModes())
            otherModeShows = otherModeShows || (std::find(modes.begin(), modes.end(), mode) == modes.end() &&
                                                shownUnder(control, {type, mode}));
    std::string text = "Object Type ";
    for (size_t i = 0; i < types.size(); ++i) text += (i ? " or " : "") + objectTypeName(types[i]);
    if (otherModeShows) {
        text += " and Blending Mode ";
        for (size_t i = 0; i < modes.size(); ++i) text += (i ? " or " : "") + blendingModeName(modes[i]);
    }
    return text;
}

bool hiddenUnderAll(const Control& control, const std::vector<Combination>& used) {
    // none_of is true for an empty list, so without the first test a render with no combinations
    // would have every setting reported.
    return !used.empty() && std::none_of(used.begin(), used.end(),
                                         [&](const Combination& c) { return shownUnder(control, c); });
}

}  // namespace

std::vector<std::string> ineffectiveSettings(const std::vector<GivenSetting>& given, const RenderUse& use) {
    std::vector<std::string> lines;
    for (const GivenSetting& g : given) {
        const Control* control = vx::findControlByField(g.field.c_str());
        // A field that names no control is passed over without a line.
        if (!control || !hiddenUnderAll(*control, use.combinations)) continue;
        lines.push_back(g.origin + " has no effect: \"" + control->name + "\" is hidden under " +
                        underWhat(*control, use.combinations) + "; it matters for " +
                        mattersForText(mattersFor(*control)));
    }
    // This case and the next exclude each other, so at most one driver line is added.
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
