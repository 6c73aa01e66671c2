/*
 * Reads an effect block into a composition. Each member except the fit switch becomes an
 * EffectParam with its track; then the switch is read and, when it is on, the size to frame is
 * settled and the framing tried at the keyed angles. The composition's layers have to be filled in
 * beforehand, because layer values are looked up among them. Refused values and failed framing are
 * reported with the JSON path they belong to.
 */
#include "composition/effect_reader.h"

#include "composition/composition_error.h"
#include "composition/control_value_reader.h"
#include "composition/layer_fit.h"
#include "composition/shot_error.h"

namespace vshot {

namespace {

// Every kind through the one reader; this front frames a refusal with its place.
ValueReaderFn valueReader(const Reader& reader, const ParamInfo& p, const CompositionModel& c) {
    // Captures by reference, so the reader, the ParamInfo and the composition have to outlive the
    // returned function.
    return [&reader, &p, &c](const Json& v, const std::string& path) {
        try {
            return readControlValue(p, v, c.layers);
        } catch (const ValueRefused& r) {
            // A channel fault is placed at its own element: channel 2 points at the third entry of
            // the list.
            fail(reader, r.channel >= 0 ? elementPath(path, size_t(r.channel)) : path, inFileWords(p, r, c.layers));
        }
    };
}

}  // namespace

const char* const kFitKey = "fit";

// A block that is not an object counts as no fit here; readEffectParams refuses it, and
// readEffectBlock calls that first.
bool readEffectFit(const Reader& reader, const Json& effect, const std::string& path) {
    if (!effect.is_object() || !effect.contains(kFitKey)) return false;
    return readBool(reader, effect[kFitKey], memberPath(path, kFitKey));
}

std::vector<EffectParam> readEffectParams(const Reader& reader, const Json& effect, const std::string& path,
                                          const CompositionModel& composition, const ParamCatalog& catalog) {
    if (!effect.is_object()) fail(reader, path, "expected an object of parameter values by settings field name");
    std::vector<EffectParam> params;
    for (auto it = effect.begin(); it != effect.end(); ++it) {
        if (it.key() == kFitKey) continue;
        const std::string where = memberPath(path, it.key());
        const ParamInfo* info = findParam(catalog, it.key());
        if (!info) {
            const std::string guess = closestParam(catalog, it.key());
            failAtKey(reader, where,
                      "\"" + it.key() + "\" is not an effect parameter" +
                          (guess.empty() ? "" : "; did you mean \"" + guess + "\"?") +
                          " (`voxtera params` lists the field names)");
        }
        // Choices, checkboxes and layer indices have no values in between: halfway from layer 0 to
        // layer 2 would name layer 1.
        const bool holds = info->kind != ParamKind::Number && info->kind != ParamKind::Color;
        EffectParam param{*info, Track{}, where};
        // The value reader refers to param.info, so param is moved into the list only after the
        // track is read.
        param.track = readTrack(reader, it.value(), where, valueReader(reader, param.info, composition), holds);
        params.push_back(std::move(param));
    }
    return params;
}

// The distance is monotone between keys, so the keyed angles bound it.
void checkFramable(const CompositionModel& c, const ParamCatalog& catalog) {
    std::vector<double> angles;
    for (const EffectParam& p : c.params)
        if (p.info.field == "viewAngle")
            for (const Key& k : p.track.keys) angles.push_back(k.value[0]);
    // With no viewAngle key in the block, the catalog's default is the one angle to check.
    if (angles.empty()) angles.push_back(findParam(catalog, "viewAngle")->defaultValue[0]);
    // Called only for the error it throws; the resulting fit is dropped.
    for (double angle : angles) fitToLayer(catalog, c.fitWidth, c.fitHeight, angle);
}

void readEffectBlock(const Reader& reader, const Json& effect, const std::string& path, const ParamCatalog& catalog,
                     CompositionModel& composition, const std::function<vmedia::PictureSize()>& effectLayerSize) {
    // The parameters come first because checkFramable takes its angles from composition.params.
    composition.params = readEffectParams(reader, effect, path, composition, catalog);
    composition.fit = readEffectFit(reader, effect, path);
    if (!composition.fit) return;
    if (composition.fitWidth == 0) {
        const vmedia::PictureSize size = effectLayerSize();
        composition.fitWidth = size.width;
        composition.fitHeight = size.height;
    }
    try {
        checkFramable(composition, catalog);
    } catch (const ShotInputError& e) {
        // The error is placed at the fit switch, even when a viewAngle key holds the angle that
        // cannot be framed.
        fail(reader, memberPath(path, kFitKey), e.what());
    }
}

}  // namespace vshot
