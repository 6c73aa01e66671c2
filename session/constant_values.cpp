/*
 * Gathers constant values from a look and from --set texts, then lays them over a composition.
 * Gathering needs only the control catalog and reports bad input as ShotInputError. Applying puts
 * the values in first and the fit last, because whether a layer can be framed depends on the view
 * angle those values may have changed.
 */
#include "session/constant_values.h"

#include "composition/composition_error.h"
#include "composition/control_fields.h"
#include "composition/effect_reader.h"
#include "composition/look_file.h"
#include "composition/param_catalog.h"
#include "composition/shot_error.h"
#include "session/layer_frame.h"

namespace vshot {

ConstantValues constantValues(const std::string& lookPath, const std::vector<std::string>& sets) {
    const ParamCatalog& catalog = paramCatalog();
    ConstantValues out;
    if (!lookPath.empty()) {
        Look look;
        try {
            look = loadLookFile(lookPath, catalog);
        } catch (const CompositionError& e) {
            throw ShotInputError(e.what());
        }
        out.values = lookConstants(look);
        out.fit = look.fit;
    }
    std::vector<SetArgument> args;
    for (const std::string& text : sets) args.push_back(parseSetArgument(text, controlFieldNames()));
    // Appended after the look's values, so a --set for the same control is applied later and wins.
    for (const EffectParam& v : checkSetValues(args, catalog)) out.values.push_back(v);
    return out;
}

void applyConstantValues(CompositionModel& composition, const ConstantValues& constants,
                         const vmedia::PictureSize& effectLayerSize) {
    const ParamCatalog& catalog = paramCatalog();
    for (const EffectParam& v : constants.values)
        putConstant(composition.params, EffectParam{v.info, v.track, "--set " + v.info.field});
    // Without a fit here, the composition keeps whatever fit it had of its own.
    if (!constants.fit) return;
    composition.fit = true;
    composition.fitWidth = effectLayerSize.width;
    composition.fitHeight = effectLayerSize.height;
    try {
        // Needs the new values and the fit size in place; when it throws, both are already written
        // to the composition.
        checkFramable(composition, catalog);
    } catch (const ShotInputError& e) {
        throw ShotInputError(std::string("--fit: ") + e.what());
    }
}

}  // namespace vshot
