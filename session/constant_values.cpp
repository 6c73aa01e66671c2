#include "session/constant_values.h"

#include <algorithm>

#include "composition/composition_error.h"
#include "composition/control_fields.h"
#include "composition/effect_reader.h"
#include "composition/look_file.h"
#include "composition/param_catalog.h"
#include "composition/shot_error.h"
#include "session/layer_frame.h"
#include "session/plugin_session.h"

namespace vshot {
namespace {

const ParamInfo& infoOf(const ParamCatalog& catalog, int index) {
    const auto info =
        std::find_if(catalog.begin(), catalog.end(), [index](const ParamInfo& p) { return p.index == index; });
    if (info == catalog.end()) throw ShotInputError("control " + std::to_string(index) + " has no settings field");
    return *info;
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
    if (args.empty()) return out;
    PluginSession session(pluginPath);
    session.setUpParameters();
    for (const SetValue& v : checkSetValues(args, session.registeredControls())) out.values.push_back(v);
    return out;
}

void applyConstantValues(CompositionModel& composition, const ConstantValues& constants,
                         const vmedia::PictureSize& effectLayerSize) {
    const ParamCatalog catalog = catalogFromControls();
    std::vector<EffectParam>& params = composition.params;
    for (const SetValue& v : constants.values) {
        const ParamInfo& info = infoOf(catalog, v.index);
        params.erase(std::remove_if(params.begin(), params.end(),
                                    [&info](const EffectParam& p) { return p.info.index == info.index; }),
                     params.end());
        params.push_back(EffectParam{info, constantTrack(valueOf(v)), "--set " + info.field});
    }
    if (!constants.fit) return;
    composition.fit = true;
    composition.fitWidth = effectLayerSize.width;
    composition.fitHeight = effectLayerSize.height;
    try {
        checkFramable(composition, catalog);
    } catch (const ShotInputError& e) {
        throw ShotInputError(std::string("--fit: ") + e.what());
    }
}

}  // namespace vshot
