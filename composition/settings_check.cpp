/*
 * Gathers from a composition's tracks what vref::ineffectiveSettings needs to find settings that
 * do nothing, and returns its lines. Tracks are judged by their keys over the whole shot, not
 * frame by frame. Each setting travels with an origin, the text that tells the user where it came
 * from: a place in the file, or what was typed when `typed` is given.
 */
#include "composition/settings_check.h"

#include <set>

#include "composition/composition_error.h"
#include "params/controls.h"
#include "reference/ineffective_settings.h"

namespace vshot {

namespace {

const EffectParam* paramOf(const CompositionModel& file, const char* field) {
    for (const EffectParam& p : file.params)
        if (p.info.field == field) return &p;
    return nullptr;
}

// Every value a track takes at a key; the registered default when the file sets none.
std::set<A_long> valuesOf(const CompositionModel& file, PF_ParamIndex index) {
    const EffectParam* p = paramOf(file, vx::controlAt(index)->field.name);
    if (!p) return {vx::controlAt(index)->dflt};
    std::set<A_long> values;
    // The set merges repeated values: keys 1, 3, 1 give {1, 3}.
    for (const Key& key : p->track.keys) values.insert(A_long(key.value[0]));
    return values;
}

std::string originOf(const CompositionModel& file, const JsonLocations* locations, const EffectParam& p) {
    const TextPosition at = locations ? valuePosition(*locations, p.path) : TextPosition{};
    std::string text = problemText(file.file, at, p.path, "");
    return text.substr(0, text.size() - 2);  // without the ": " before a message
}

bool anyKey(const EffectParam* p, bool (*test)(double)) {
    // A setting the file leaves out counts as not on and not given.
    if (!p) return false;
    for (const Key& key : p->track.keys)
        if (test(key.value[0])) return true;
    return false;
}

}  // namespace

std::vector<std::string> ineffectiveSettingsOf(const CompositionModel& file, const JsonLocations* locations,
                                               const TypedSettings* typed) {
    vref::RenderUse use;
    // Pairs each object type with each blending mode, whether or not they meet at one frame: two
    // types and three modes give six combinations.
    for (A_long type : valuesOf(file, vx::kObjectTypeParam))
        for (A_long mode : valuesOf(file, vx::kBlendingModeParam))
            use.combinations.push_back({vx::ObjectType(type), vx::BlendingMode(mode)});

    const char* const driverSwitchField = "enableLayerDriver";
    const EffectParam* driverSwitch = paramOf(file, driverSwitchField);
    use.driverOn = anyKey(driverSwitch, [](double on) { return on != 0; });
    if (use.driverOn) use.driverOnOrigin = originOf(file, locations, *driverSwitch);
    // A layer value is the index of the composition layer, -1 for none.
    const EffectParam* driverLayer = paramOf(file, vx::controlAt(vx::kDriverLayerParam)->field.name);
    use.driverLayerGiven = anyKey(driverLayer, [](double layer) { return layer >= 0; });
    if (use.driverLayerGiven) use.driverLayerOrigin = originOf(file, locations, *driverLayer);

    if (typed) {
        // The driver flags still come from the file's tracks; only the origins change. This one
        // stays empty when the switch is not among the typed settings.
        use.driverOnOrigin.clear();
        for (const vref::GivenSetting& g : typed->given)
            if (g.field == driverSwitchField) use.driverOnOrigin = g.origin;
        use.driverLayerOrigin = "--driver-layer " + typed->driverLayer;
        return vref::ineffectiveSettings(typed->given, use);
    }
    std::vector<vref::GivenSetting> given;
    for (const EffectParam& p : file.params) given.push_back({p.info.field, originOf(file, locations, p)});
    return vref::ineffectiveSettings(given, use);
}

}  // namespace vshot
