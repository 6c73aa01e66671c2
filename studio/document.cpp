#include "studio/document.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shot/shot_error.h"
#include "shot/composition_error.h"
#include "shot/composition_loader.h"
#include "shot/effect_reader.h"
#include "shot/json_locations.h"
#include "shot/frame_range.h"
#include "shot/control_values.h"
#include "media/image_io.h"
#include "params/controls.h"

namespace studio {

namespace fs = std::filesystem;

namespace {

const vshot::ParamCatalog& catalog() {
    static const vshot::ParamCatalog c = vshot::catalogFromControls();
    return c;
}


std::string hex(double r, double g, double b) {
    PF_Pixel p{255, uint8_t(std::lround(r)), uint8_t(std::lround(g)), uint8_t(std::lround(b))};
    return vshot::hexColor(p);
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw vshot::ShotInputError("cannot read " + path + ": " + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

OJson parseText(const std::string& text, const std::string& name) {
    try {
        return OJson::parse(text, nullptr, true, true);
    } catch (const OJson::exception& e) {
        throw vshot::ShotInputError(name + ": not JSON: " + e.what());
    }
}

}  // namespace

OJson numberJson(double v) {
    if (v == std::floor(v) && std::fabs(v) < 1e15) return OJson(static_cast<long long>(v));
    return OJson(v);
}

bool sameFrame(double a, double b) { return std::fabs(a - b) < 1e-6; }

Document Document::fromFile(const std::string& path) {
    Document d;
    d.name_ = path;
    d.savePath_ = path;
    d.folder_ = fs::absolute(fs::path(path)).parent_path().string();
    OJson root = parseText(readWhole(path), path);
    try {
        d.commit(std::move(root));
    } catch (const EditRefused& e) {
        throw vshot::ShotInputError(e.what());
    }
    return d;
}

Document Document::fromImage(const std::string& path) {
    const vmedia::RgbaImage image = vmedia::loadImage(path);
    const fs::path file = fs::absolute(fs::path(path));
    Document d;
    d.folder_ = file.parent_path().string();
    const std::string stem = file.stem().string();
    fs::path save = file.parent_path() / (stem + ".json");
    for (int n = 2; fs::exists(save); ++n) save = file.parent_path() / (stem + "_" + std::to_string(n) + ".json");
    d.savePath_ = save.string();
    d.name_ = save.filename().string();
    OJson root;
    root["composition"] = {{"width", image.width}, {"height", image.height}, {"frameRate", 24}, {"duration", 1}};
    OJson layer;
    layer["name"] = stem;
    layer["type"] = "footage";
    layer["source"] = file.filename().string();
    layer["effect"] = OJson{{vshot::kFitKey, true}};  // the picture fills the frame
    root["layers"] = OJson::array({layer});
    d.commit(std::move(root));
    return d;
}

int Document::frameCount() const { return vshot::frameCount(checked_->durationFrames); }

std::string Document::text() const { return root_.dump(2) + "\n"; }

OJson& Document::effectOf(OJson& root) const { return root["layers"][effectLayer_]["effect"]; }

void Document::commit(OJson candidate) {
    std::shared_ptr<vshot::CompositionFile> file;
    try {
        file = std::make_shared<vshot::CompositionFile>(
            vshot::parseCompositionText(candidate.dump(2), name_, folder_, catalog(), footage_.get()));
    } catch (const vshot::CompositionError& e) {
        throw EditRefused(e.what());
    } catch (const vshot::ShotInputError& e) {
        throw EditRefused(e.what());
    }
    const OJson& layers = candidate["layers"];
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].is_object() && layers[i].contains("effect")) effectLayer_ = i;
    root_ = std::move(candidate);
    checked_ = std::move(file);
}

void Document::commitEffect(OJson candidate) {
    // Fitting to the layer depends on the effect's values and the layer's size:
    // the whole file is read again.
    if (checked_->fit || effectOf(candidate).contains(vshot::kFitKey)) return commit(std::move(candidate));
    // Only the effect changed: its values are read again, the layers (and their
    // decoded pictures) are kept.
    auto file = std::make_shared<vshot::CompositionFile>(*checked_);
    vshot::Reader reader{name_, nullptr, file->frameRate};
    const std::string where = vshot::memberPath(file->layers.at(effectLayer_).path, "effect");
    try {
        file->params = vshot::readEffectParams(reader, vshot::Json::parse(effectOf(candidate).dump()), where, *file,
                                              catalog());
    } catch (const vshot::CompositionError& e) {
        throw EditRefused(e.what());
    }
    root_ = std::move(candidate);
    checked_ = std::move(file);
}

const vshot::EffectParam* Document::param(const std::string& field) const {
    for (const vshot::EffectParam& p : checked_->params)
        if (p.info.field == field) return &p;
    return nullptr;
}

OJson Document::fileValueAt(const std::string& field, double frame) const {
    const vshot::ParamInfo* info = vshot::findParam(catalog(), field);
    if (!info) throw EditRefused("\"" + field + "\" is not an effect parameter");
    const OJson shown = valuesAt(frame)[field];
    switch (info->kind) {
        case vshot::ParamKind::Number: return numberJson(shown.get<double>());
        case vshot::ParamKind::Checkbox: return shown;
        case vshot::ParamKind::Popup: return info->choices.at(size_t(shown.get<int>() - 1));
        case vshot::ParamKind::Layer: return shown;
        case vshot::ParamKind::Color: {
            const std::string h = shown.get<std::string>();
            return OJson::array({std::stoi(h.substr(1, 2), nullptr, 16), std::stoi(h.substr(3, 2), nullptr, 16),
                                 std::stoi(h.substr(5, 2), nullptr, 16)});
        }
    }
    return nullptr;
}

void Document::setValue(const std::string& field, const OJson& value, double frame) {
    OJson candidate = root_;
    OJson& effect = effectOf(candidate);
    const vshot::EffectParam* p = param(field);
    if (p && effect.contains(field) && effect[field].is_object()) {
        OJson& keys = effect[field]["keys"];
        size_t at = 0;
        while (at < p->track.keys.size() && p->track.keys[at].frame < frame && !sameFrame(p->track.keys[at].frame, frame))
            ++at;
        if (at < p->track.keys.size() && sameFrame(p->track.keys[at].frame, frame))
            keys[at][1] = value;
        else
            keys.insert(keys.begin() + long(at), OJson::array({numberJson(frame), value}));
    } else {
        effect[field] = value;
    }
    commitEffect(std::move(candidate));
}

void Document::toggleKey(const std::string& field, double frame) {
    const OJson here = fileValueAt(field, frame);
    OJson candidate = root_;
    OJson& effect = effectOf(candidate);
    const vshot::EffectParam* p = param(field);
    if (!p || !effect.contains(field) || !effect[field].is_object()) {
        effect[field] = OJson{{"keys", OJson::array({OJson::array({numberJson(frame), here})})}};
        commitEffect(std::move(candidate));
        return;
    }
    OJson& keys = effect[field]["keys"];
    for (size_t i = 0; i < p->track.keys.size(); ++i) {
        if (!sameFrame(p->track.keys[i].frame, frame)) continue;
        if (keys.size() == 1)
            effect[field] = here;
        else
            keys.erase(keys.begin() + long(i));
        commitEffect(std::move(candidate));
        return;
    }
    setValue(field, here, frame);
}

void Document::setKeyMovement(const std::string& field, double frame, const std::string& movement) {
    static const char* const kMovements[] = {"linear", "hold", "ease", "easeIn", "easeOut"};
    if (std::find(std::begin(kMovements), std::end(kMovements), movement) == std::end(kMovements))
        throw EditRefused("\"" + movement + "\" is not a key's movement; use linear, hold, ease, easeIn or easeOut");
    OJson candidate = root_;
    OJson& effect = effectOf(candidate);
    const vshot::EffectParam* p = param(field);
    if (p && effect.contains(field) && effect[field].is_object()) {
        OJson& keys = effect[field]["keys"];
        for (size_t i = 0; i < p->track.keys.size(); ++i) {
            if (!sameFrame(p->track.keys[i].frame, frame)) continue;
            OJson& key = keys[i];
            const bool usualIsLinear = !effect[field].contains("interpolation");
            if (movement == "linear" && usualIsLinear) {
                if (key.size() == 3) key.erase(2);
            } else if (key.size() == 3) {
                key[2] = movement;
            } else {
                key.push_back(movement);
            }
            commitEffect(std::move(candidate));
            return;
        }
    }
    throw EditRefused(field + " has no key at frame " + std::to_string(frame) + "; set a key first");
}

void Document::applyPreset(const OJson& block, const std::string& name) {
    if (!block.is_object()) throw EditRefused(name + ": a preset is an object of values by settings field name");
    OJson candidate = root_;
    OJson& effect = effectOf(candidate);
    OJson next = OJson::object();
    for (auto it = effect.begin(); it != effect.end(); ++it) {
        const vshot::ParamInfo* info = vshot::findParam(catalog(), it.key());
        if ((info && info->kind == vshot::ParamKind::Layer) || it.value().is_object()) next[it.key()] = it.value();
    }
    for (auto it = block.begin(); it != block.end(); ++it) {
        if (next.contains(it.key()) && next[it.key()].is_object()) continue;
        next[it.key()] = it.value();
    }
    effect = next;
    try {
        commitEffect(std::move(candidate));
    } catch (const EditRefused& e) {
        throw EditRefused(std::string(e.what()) + " (preset " + name + ")");
    }
}

OJson Document::presetBlock() const {
    OJson block = OJson::object();
    const OJson& effect = root_["layers"][effectLayer_]["effect"];
    for (auto it = effect.begin(); it != effect.end(); ++it) {
        const vshot::ParamInfo* info = vshot::findParam(catalog(), it.key());
        const bool look = it.key() == vshot::kFitKey || (info && info->kind != vshot::ParamKind::Layer);
        if (look && !it.value().is_object()) block[it.key()] = it.value();
    }
    return block;
}

OJson Document::valuesAt(double frame) const {
    OJson values = OJson::object();
    using namespace vx;
    for (const Control& c : kControls) {
        if (c.field.type == FieldType::None || !*c.field.name) continue;
        OJson v;
        switch (c.kind) {
            case ControlKind::FixedSlider: v = double(c.dflt) / 65536.0; break;
            case ControlKind::Popup: v = int(c.dflt); break;
            case ControlKind::Checkbox: v = c.dflt != 0; break;
            case ControlKind::Color: v = vshot::hexColor(c.colorDefault); break;
            case ControlKind::Layer:
                v = c.dflt == PF_LayerDefault_MYSELF ? OJson(checked_->layers.at(size_t(checked_->effectLayer)).name)
                                                     : OJson(nullptr);
                break;
            default: continue;
        }
        values[c.field.name] = v;
    }
    for (const vshot::EffectParam& p : checked_->params) {
        const vshot::Value x = vshot::valueAt(p.track, frame);
        switch (p.info.kind) {
            case vshot::ParamKind::Number: values[p.info.field] = x[0]; break;
            case vshot::ParamKind::Popup: values[p.info.field] = int(std::lround(x[0])); break;
            case vshot::ParamKind::Checkbox: values[p.info.field] = x[0] != 0; break;
            case vshot::ParamKind::Color: values[p.info.field] = hex(x[0], x[1], x[2]); break;
            case vshot::ParamKind::Layer: {
                const long i = std::lround(x[0]);
                values[p.info.field] =
                    i >= 0 && size_t(i) < checked_->layers.size() ? OJson(checked_->layers[size_t(i)].name) : OJson(nullptr);
                break;
            }
        }
    }
    return values;
}

OJson Document::animationAt(double frame) const {
    OJson out = OJson::object();
    const OJson& effect = root_["layers"][effectLayer_]["effect"];
    for (const vshot::EffectParam& p : checked_->params) {
        if (!effect.contains(p.info.field) || !effect[p.info.field].is_object()) continue;
        const OJson& given = effect[p.info.field];
        OJson frames = OJson::array();
        OJson movement = nullptr;
        for (size_t i = 0; i < p.track.keys.size(); ++i) {
            frames.push_back(p.track.keys[i].frame);
            if (!sameFrame(p.track.keys[i].frame, frame)) continue;
            const OJson& key = given["keys"][i];
            if (key.size() == 3) movement = key[2].is_string() ? key[2] : OJson("custom");
            else if (given.contains("interpolation")) movement = given["interpolation"];
            else movement = p.track.hold ? "hold" : "linear";
        }
        out[p.info.field] = {{"keys", frames}, {"here", !movement.is_null()}, {"movement", movement}};
    }
    return out;
}

OJson Document::camerasAndLightsAt(double frame) const {
    OJson out = OJson::array();
    auto triple = [frame](const vshot::Track& t) {
        const vshot::Value v = vshot::valueAt(t, frame);
        return OJson::array({v[0], v[1], v[2]});
    };
    auto number = [frame](const vshot::Track& t) { return vshot::numberAt(t, frame); };
    for (const vshot::LayerEntry& l : checked_->layers) {
        if (l.type == vshot::LayerType::Camera) {
            const vshot::CameraValues& c = l.camera;
            out.push_back({{"name", l.name},
                           {"type", "camera"},
                           {"values",
                            {{"position", triple(c.position)},
                             {"pointOfInterest", triple(c.pointOfInterest)},
                             {"zoom", number(c.zoom)},
                             {"rotation", triple(c.rotation)},
                             {"orientation", triple(c.orientation)},
                             {"focusDistance", number(c.focusDistance)},
                             {"aperture", number(c.aperture)}}}});
        } else if (l.type == vshot::LayerType::Light) {
            const vshot::LightValues& v = l.light;
            out.push_back({{"name", l.name},
                           {"type", "light"},
                           {"values",
                            {{"position", triple(v.position)},
                             {"pointOfInterest", triple(v.pointOfInterest)},
                             {"rotation", triple(v.rotation)},
                             {"orientation", triple(v.orientation)},
                             {"color", triple(v.color)},
                             {"intensity", number(v.intensity)},
                             {"coneAngle", number(v.coneAngle)}}}});
        }
    }
    return out;
}

std::vector<std::string> Document::footageLayerNames() const {
    std::vector<std::string> names;
    for (const vshot::LayerEntry& l : checked_->layers)
        if (l.type == vshot::LayerType::Footage) names.push_back(l.name);
    return names;
}

}  // namespace studio
