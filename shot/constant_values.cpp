/*
 * Gathers control values that hold for the whole composition, from a look file and from --set
 * texts, and puts them in place of the composition's own parameters. constantValues lists the
 * look's values first and the --set values after them; applyConstantValues works through that list
 * in order, so the later value wins. The look's fit switch travels along and is applied last, once
 * the parameters it depends on are final.
 */
#include "shot/constant_values.h"

#include <algorithm>

#include "shot/composition_error.h"
#include "shot/control_fields.h"
#include "shot/layer_fit.h"
#include "shot/layer_frame.h"
#include "shot/look_file.h"
#include "shot/param_catalog.h"
#include "shot/plugin_session.h"
#include "shot/shot_error.h"

namespace vshot {
namespace {

// Popup choices stay 1-based and colour channels keep their 8-bit scale; alpha is dropped.
Value valueOf(const SetValue& v) {
    switch (v.kind) {
        case PF_Param_POPUP: return {double(v.choice), 0, 0};
        case PF_Param_CHECKBOX: return {v.on ? 1.0 : 0.0, 0, 0};
        case PF_Param_COLOR: return {double(v.color.red), double(v.color.green), double(v.color.blue)};
        default: return {v.number, 0, 0};
    }
}

// The result refers into `catalog`, which must outlive it.
const ParamInfo& infoOf(const ParamCatalog& catalog, int index) {
    const auto info =
        std::find_if(catalog.begin(), catalog.end(), [index](const ParamInfo& p) { return p.index == index; });
    if (info == catalog.end()) throw ShotInputError("control " + std::to_string(index) + " has no settings field");
    return *info;
}

void checkFramable(const CompositionSpec& c, const ParamCatalog& catalog) {
    std::vector<double> angles;
    for (const EffectParam& p : c.params)
        if (p.info.field == "viewAngle")
            for (const Key& k : p.track.keys) angles.push_back(k.value[0]);
    // Without a viewAngle key, the catalog's default angle is the one to test.
    if (angles.empty()) angles.push_back(findParam(catalog, "viewAngle")->defaultValue[0]);
    try {
        // Called only for the exception it throws when an angle cannot be fitted; the result is
        // dropped.
        for (double angle : angles) fitToLayer(catalog, c.fitWidth, c.fitHeight, angle);
    } catch (const ShotInputError& e) {
        throw ShotInputError(std::string("--fit: ") + e.what());
    }
}

}  // namespace

ConstantValues constantValues(const std::string& pluginPath, const std::string& lookPath,
                              const std::vector<std::string>& sets) {
    ConstantValues out;
    if (!lookPath.empty()) {
        Look look;
        try {
            look = loadLookFile(lookPath, catalogFromControls());
        } catch (const CompositionError& e) {
            throw ShotInputError(e.what());
        }
        out.values = lookConstants(look);
        out.fit = look.fit;
    }
    std::vector<SetArgument> args;
    for (const std::string& text : sets) args.push_back(parseSetArgument(text, controlFieldNames()));
    // The plug-in is loaded only when there is a --set to check against its registered controls.
    if (args.empty()) return out;
    PluginSession session(pluginPath);
    session.setUpParameters();
    for (const SetValue& v : checkSetValues(args, session.registeredControls())) out.values.push_back(v);
    return out;
}

void applyConstantValues(CompositionSpec& composition, const ConstantValues& constants,
                         const vmedia::PictureSize& effectLayerSize) {
    const ParamCatalog catalog = catalogFromControls();
    std::vector<EffectParam>& params = composition.params;
    for (const SetValue& v : constants.values) {
        const ParamInfo& info = infoOf(catalog, v.index);
        // Dropping the control's earlier entry first keeps one per control: a look's 20 followed
        // by --set 35 leaves a single constant track at 35.
        params.erase(std::remove_if(params.begin(), params.end(),
                                    [&info](const EffectParam& p) { return p.info.index == info.index; }),
                     params.end());
        params.push_back(EffectParam{info, constantTrack(valueOf(v)), "--set " + info.field});
    }
    // Without a look that asks for fitting, the composition keeps its own fit settings.
    if (!constants.fit) return;
    composition.fit = true;
    composition.fitWidth = effectLayerSize.width;
    composition.fitHeight = effectLayerSize.height;
    // Has to come last, as it reads both the replaced parameters and the fit size set above.
    checkFramable(composition, catalog);
}

}  // namespace vshot
