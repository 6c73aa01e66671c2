#include "composition/effect_reader.h"

#include "composition/composition_error.h"
#include "composition/control_values.h"
#include "composition/layer_fit.h"
#include "composition/shot_error.h"
#include "composition/text_match.h"

namespace vshot {

namespace {

std::string choiceList(const ParamInfo& p) {
    return joined(p.choices, ", ") + " (or their numbers 1 to " + std::to_string(p.choices.size()) + ")";
}

std::string layerList(const CompositionModel& c) {
    std::string text;
    for (const LayerEntry& l : c.layers)
        if (l.type == LayerType::Footage) text += (text.empty() ? "" : ", ") + ("\"" + l.name + "\"");
    return text.empty() ? "none" : text;
}

const char* typeWord(LayerType type) {
    return type == LayerType::Camera ? "camera" : type == LayerType::Light ? "light" : "footage";
}

ValueReaderFn valueReader(const Reader& reader, const ParamInfo& p, const CompositionModel& c) {
    switch (p.kind) {
        case ParamKind::Number:
            return [&reader, &p](const Json& v, const std::string& path) {
                const double x = readNumber(reader, v, path);
                if (!(x >= p.validMin && x <= p.validMax))
                    fail(reader, path,
                         numberText(x) + " is outside the valid range of " + p.field + ": " + numberText(p.validMin) +
                             " to " + numberText(p.validMax));
                return Value{x, 0, 0};
            };
        case ParamKind::Popup:
            return [&reader, &p](const Json& v, const std::string& path) {
                if (v.is_string()) {
                    const std::string name = v.get<std::string>();
                    if (const int choice = choiceNamed(p.choices, name)) return Value{double(choice), 0, 0};
                    fail(reader, path, "\"" + name + "\" is not a choice of " + p.field + "; choices: " + choiceList(p));
                }
                if (!v.is_number()) fail(reader, path, p.field + " takes one of " + choiceList(p));
                const double n = v.get<double>();
                const int choice = choiceNumbered(n, p.choices.size());
                if (!choice)
                    fail(reader, path, numberText(n) + " is not a choice of " + p.field + "; choices: " + choiceList(p));
                return Value{double(choice), 0, 0};
            };
        case ParamKind::Checkbox:
            return [&reader](const Json& v, const std::string& path) {
                return Value{readBool(reader, v, path) ? 1.0 : 0.0, 0, 0};
            };
        case ParamKind::Color:
            return [&reader, &p](const Json& v, const std::string& path) {
                if (!v.is_array() || v.size() != 3)
                    fail(reader, path, p.field + " is a list [red, green, blue] of numbers 0 to 255");
                Value rgb{};
                for (size_t i = 0; i < 3; ++i)
                    rgb[i] = readNumberIn(reader, v[i], elementPath(path, i), 0, 255,
                                          p.field + " channels are 0 to 255");
                return rgb;
            };
        case ParamKind::Layer:
            return [&reader, &p, &c](const Json& v, const std::string& path) {
                if (v.is_null()) return Value{-1, 0, 0};
                if (!v.is_string())
                    fail(reader, path, p.field + " names a footage layer (" + layerList(c) + "), or null for none");
                const std::string name = v.get<std::string>();
                for (size_t i = 0; i < c.layers.size(); ++i) {
                    if (c.layers[i].name != name) continue;
                    if (c.layers[i].type != LayerType::Footage)
                        fail(reader, path,
                             "\"" + name + "\" is a " + typeWord(c.layers[i].type) + " layer; " + p.field +
                                 " names a footage layer (" + layerList(c) + ")");
                    return Value{double(i), 0, 0};
                }
                fail(reader, path, "no layer is named \"" + name + "\"; footage layers: " + layerList(c));
            };
    }
    return nullptr;
}

}  // namespace

const char* const kFitKey = "fit";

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
        const bool holds = info->kind != ParamKind::Number && info->kind != ParamKind::Color;
        EffectParam param{*info, Track{}, where};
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
    if (angles.empty()) angles.push_back(findParam(catalog, "viewAngle")->defaultValue[0]);
    for (double angle : angles) fitToLayer(catalog, c.fitWidth, c.fitHeight, angle);
}

void readEffectBlock(const Reader& reader, const Json& effect, const std::string& path, const ParamCatalog& catalog,
                     CompositionModel& composition, const std::function<vmedia::PictureSize()>& effectLayerSize) {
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
        fail(reader, memberPath(path, kFitKey), e.what());
    }
}

}  // namespace vshot
