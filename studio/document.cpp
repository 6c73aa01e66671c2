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
#include "media/media_error.h"
#include "media/sequence_pattern.h"
#include "media/video_files.h"
#include "params/controls.h"
#include "studio/shaped_json.h"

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
    d.savedText_ = readWhole(path);
    d.savedRoot_ = parseText(d.savedText_, path);
    try {
        d.commit(d.savedRoot_);
    } catch (const EditRefused& e) {
        throw vshot::ShotInputError(e.what());
    }
    return d;
}

namespace {

// The numbers of a sequence's files on disk from the first one on without a gap:
// {first, count}, count 0 when there is none.
std::pair<long long, long long> sequenceRun(const vmedia::SequencePattern& p) {
    const fs::path before(p.before);
    const fs::path dir = before.has_parent_path() ? before.parent_path() : fs::path(".");
    const std::string head = before.filename().string();
    std::vector<long long> numbers;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() <= head.size() + p.after.size() || name.compare(0, head.size(), head) != 0 ||
            name.compare(name.size() - p.after.size(), p.after.size(), p.after) != 0)
            continue;
        const std::string digits = name.substr(head.size(), name.size() - head.size() - p.after.size());
        if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) continue;
        if (vmedia::sequenceFileName(p, std::stoll(digits)) == (dir / name).string() ||
            vmedia::sequenceFileName(p, std::stoll(digits)) == name)
            numbers.push_back(std::stoll(digits));
    }
    std::sort(numbers.begin(), numbers.end());
    if (numbers.empty()) return {0, 0};
    long long count = 1;
    while (size_t(count) < numbers.size() && numbers[size_t(count)] == numbers[0] + count) ++count;
    return {numbers[0], count};
}

}  // namespace

Document Document::fromFootage(const std::string& path) {
    const fs::path file = fs::absolute(fs::path(path));
    vmedia::SequencePattern pattern;
    std::string patternError;
    if (!vmedia::parseSequencePattern(file.string(), pattern, patternError)) throw vshot::ShotInputError(patternError);
    OJson layer;
    OJson composition;
    std::string stem = file.stem().string();
    layer["type"] = "footage";
    layer["source"] = file.filename().string();
    try {
        if (pattern.sequence) {
            const auto [first, count] = sequenceRun(pattern);
            if (count == 0)
                throw vshot::ShotInputError("no files of the sequence " + path + " (" +
                                            vmedia::sequenceFileName(pattern, 1) + ", ...)");
            const vhost::ImagePtr picture = vmedia::openStill(vmedia::sequenceFileName(pattern, first))->frameAt(0);
            composition = {{"width", picture->width}, {"height", picture->height}, {"frameRate", 24}, {"duration", count}};
            layer["firstFrame"] = first;
            stem = fs::path(pattern.before).filename().string();
            while (!stem.empty() && (stem.back() == '_' || stem.back() == '.' || stem.back() == '-')) stem.pop_back();
            if (stem.empty()) stem = "sequence";
        } else if (vmedia::looksLikeVideo(file.string())) {
            const vmedia::FootageSourcePtr clip = vmedia::openVideo(file.string());
            const vmedia::PictureSize size = clip->probe(0);
            composition = {{"width", size.width}, {"height", size.height}, {"frameRate", numberJson(clip->ownFrameRate())},
                           {"duration", std::max<long long>(1, clip->frameCount())}};
        } else {
            const vmedia::RgbaImage image = vmedia::loadImage(file.string());
            composition = {{"width", image.width}, {"height", image.height}, {"frameRate", 24}, {"duration", 1}};
        }
    } catch (const vmedia::ReadError& e) {
        throw vshot::ShotInputError(e.what());
    }
    Document d;
    d.folder_ = file.parent_path().string();
    fs::path save = file.parent_path() / (stem + ".json");
    for (int n = 2; fs::exists(save); ++n) save = file.parent_path() / (stem + "_" + std::to_string(n) + ".json");
    d.savePath_ = save.string();
    d.name_ = save.filename().string();
    OJson root;
    root["composition"] = composition;
    OJson named;
    named["name"] = stem;
    for (auto it = layer.begin(); it != layer.end(); ++it) named[it.key()] = it.value();
    named["effect"] = OJson{{vshot::kFitKey, true}};  // the footage fills the frame
    root["layers"] = OJson::array({named});
    d.commit(std::move(root));
    return d;
}

int Document::frameCount() const { return vshot::frameCount(checked_->durationFrames); }

std::string Document::textOf(const OJson& root) const {
    return savedText_.empty() ? freshJsonText(root) : shapedJsonText(savedText_, savedRoot_, root);
}

std::string Document::text() const { return textOf(root_); }

void Document::keepSavedOf(const Document& other) {
    savedText_ = other.savedText_;
    savedRoot_ = other.savedRoot_;
}

void Document::saved(const std::string& text) {
    savedText_ = text;
    savedRoot_ = root_;
}

OJson& Document::effectOf(OJson& root) const { return root["layers"][effectLayer_]["effect"]; }

void Document::commit(OJson candidate) {
    std::shared_ptr<vshot::CompositionFile> file;
    try {
        file = std::make_shared<vshot::CompositionFile>(
            vshot::parseCompositionText(textOf(candidate), name_, folder_, catalog()));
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

namespace {

const char* const kMovements[] = {"linear", "hold", "ease", "easeIn", "easeOut"};

bool isKeyed(const OJson& holder, const std::string& key) { return holder.contains(key) && holder[key].is_object(); }

// The value at `frame` on the member `key` of `holder`: the key there when the
// member is animated (one added where there is none), else the constant.
void setOnTrack(OJson& holder, const std::string& key, const OJson& value, double frame, const vshot::Track* track) {
    if (!track || !isKeyed(holder, key)) {
        holder[key] = value;
        return;
    }
    OJson& keys = holder[key]["keys"];
    size_t at = 0;
    while (at < track->keys.size() && track->keys[at].frame < frame && !sameFrame(track->keys[at].frame, frame)) ++at;
    if (at < track->keys.size() && sameFrame(track->keys[at].frame, frame))
        keys[at][1] = value;
    else
        keys.insert(keys.begin() + long(at), OJson::array({numberJson(frame), value}));
}

// A key at `frame` holding `here`, or the key there removed; the last key
// removed leaves its value as a constant.
void toggleOnTrack(OJson& holder, const std::string& key, const OJson& here, double frame, const vshot::Track* track) {
    if (!track || !isKeyed(holder, key)) {
        holder[key] = OJson{{"keys", OJson::array({OJson::array({numberJson(frame), here})})}};
        return;
    }
    OJson& keys = holder[key]["keys"];
    for (size_t i = 0; i < track->keys.size(); ++i) {
        if (!sameFrame(track->keys[i].frame, frame)) continue;
        if (keys.size() == 1) holder[key] = here;
        else keys.erase(keys.begin() + long(i));
        return;
    }
    setOnTrack(holder, key, here, frame, track);
}

void movementOnTrack(OJson& holder, const std::string& key, double frame, const std::string& movement,
                     const vshot::Track* track, const std::string& name) {
    if (std::find(std::begin(kMovements), std::end(kMovements), movement) == std::end(kMovements))
        throw EditRefused("\"" + movement + "\" is not a key's movement; use linear, hold, ease, easeIn or easeOut");
    if (track && isKeyed(holder, key)) {
        OJson& keys = holder[key]["keys"];
        for (size_t i = 0; i < track->keys.size(); ++i) {
            if (!sameFrame(track->keys[i].frame, frame)) continue;
            OJson& k = keys[i];
            const bool usualIsLinear = !holder[key].contains("interpolation");
            if (movement == "linear" && usualIsLinear) {
                if (k.size() == 3) k.erase(2);
            } else if (k.size() == 3) {
                k[2] = movement;
            } else {
                k.push_back(movement);
            }
            return;
        }
    }
    throw EditRefused(name + " has no key at frame " + vshot::numberText(frame) + "; set a key first");
}

// {keys: [frames], here, movement} of a keyed member, null for a constant one.
OJson animationOf(const OJson& holder, const std::string& key, const vshot::Track& track, double frame) {
    if (!isKeyed(holder, key)) return nullptr;
    const OJson& given = holder[key];
    OJson frames = OJson::array();
    OJson movement = nullptr;
    for (size_t i = 0; i < track.keys.size(); ++i) {
        frames.push_back(track.keys[i].frame);
        if (!sameFrame(track.keys[i].frame, frame)) continue;
        const OJson& k = given["keys"][i];
        if (k.size() == 3) movement = k[2].is_string() ? k[2] : OJson("custom");
        else if (given.contains("interpolation")) movement = given["interpolation"];
        else movement = track.hold ? "hold" : "linear";
    }
    return {{"keys", frames}, {"here", !movement.is_null()}, {"movement", movement}};
}

// The animatable properties of a layer by name, with their tracks; the number
// of components each takes.
struct LayerProperty {
    const char* name;
    const vshot::Track* track;
    int components;
};

std::vector<LayerProperty> propertiesOf(const vshot::LayerEntry& l) {
    if (l.type == vshot::LayerType::Camera) {
        const vshot::CameraValues& c = l.camera;
        return {{"position", &c.position, 3},   {"pointOfInterest", &c.pointOfInterest, 3},
                {"orientation", &c.orientation, 3}, {"rotation", &c.rotation, 3},
                {"zoom", &c.zoom, 1},           {"focusDistance", &c.focusDistance, 1},
                {"aperture", &c.aperture, 1}};
    }
    if (l.type == vshot::LayerType::Light) {
        const vshot::LightValues& v = l.light;
        return {{"position", &v.position, 3},       {"pointOfInterest", &v.pointOfInterest, 3},
                {"orientation", &v.orientation, 3}, {"rotation", &v.rotation, 3},
                {"color", &v.color, 3},             {"intensity", &v.intensity, 1},
                {"coneAngle", &v.coneAngle, 1}};
    }
    return {{"opacity", &l.look.opacity, 1}};
}

const LayerProperty& propertyNamed(const std::vector<LayerProperty>& all, const vshot::LayerEntry& l,
                                   const std::string& name) {
    for (const LayerProperty& p : all)
        if (p.name == name) return p;
    std::string list;
    for (const LayerProperty& p : all) list += (list.empty() ? "" : ", ") + std::string(p.name);
    throw EditRefused("layer \"" + l.name + "\" has no property \"" + name + "\"; it has " + list);
}

OJson numbersJson(const vshot::Value& v, int components) {
    if (components == 1) return numberJson(v[0]);
    OJson out = OJson::array();
    for (int i = 0; i < components; ++i) out.push_back(numberJson(v[size_t(i)]));
    return out;
}

}  // namespace

void Document::setValue(const std::string& field, const OJson& value, double frame) {
    OJson candidate = root_;
    const vshot::EffectParam* p = param(field);
    setOnTrack(effectOf(candidate), field, value, frame, p ? &p->track : nullptr);
    commitEffect(std::move(candidate));
}

void Document::toggleKey(const std::string& field, double frame) {
    const OJson here = fileValueAt(field, frame);
    OJson candidate = root_;
    const vshot::EffectParam* p = param(field);
    toggleOnTrack(effectOf(candidate), field, here, frame, p ? &p->track : nullptr);
    commitEffect(std::move(candidate));
}

void Document::setKeyMovement(const std::string& field, double frame, const std::string& movement) {
    OJson candidate = root_;
    const vshot::EffectParam* p = param(field);
    movementOnTrack(effectOf(candidate), field, frame, movement, p ? &p->track : nullptr, field);
    commitEffect(std::move(candidate));
}

void Document::reset(const std::string& field) {
    if (!vshot::findParam(catalog(), field)) throw EditRefused("\"" + field + "\" is not an effect parameter");
    OJson candidate = root_;
    effectOf(candidate).erase(field);
    commitEffect(std::move(candidate));
}

const vshot::LayerEntry& Document::entryOf(const std::string& name) const {
    for (const vshot::LayerEntry& l : checked_->layers)
        if (l.name == name) return l;
    throw EditRefused("no layer is named \"" + name + "\"");
}

OJson& Document::layerOf(OJson& root, const std::string& name) const {
    for (OJson& l : root["layers"])
        if (l.is_object() && l.value("name", std::string()) == name) return l;
    throw EditRefused("no layer is named \"" + name + "\"");
}

void Document::setLayerProperty(const std::string& layer, const std::string& property,
                                const std::vector<double>& value, double frame) {
    const vshot::LayerEntry& entry = entryOf(layer);
    const std::vector<LayerProperty> all = propertiesOf(entry);
    const LayerProperty& p = propertyNamed(all, entry, property);
    if (int(value.size()) != p.components)
        throw EditRefused(layer + " " + property + " takes " +
                          (p.components == 1 ? std::string("one number") : std::to_string(p.components) + " numbers"));
    vshot::Value v{0, 0, 0};
    for (size_t i = 0; i < value.size(); ++i) v[i] = value[i];
    OJson candidate = root_;
    setOnTrack(layerOf(candidate, layer), property, numbersJson(v, p.components), frame, p.track);
    commit(std::move(candidate));
}

void Document::toggleLayerKey(const std::string& layer, const std::string& property, double frame) {
    const vshot::LayerEntry& entry = entryOf(layer);
    const std::vector<LayerProperty> all = propertiesOf(entry);
    const LayerProperty& p = propertyNamed(all, entry, property);
    const OJson here = numbersJson(vshot::valueAt(*p.track, frame), p.components);
    OJson candidate = root_;
    toggleOnTrack(layerOf(candidate, layer), property, here, frame, p.track);
    commit(std::move(candidate));
}

void Document::setLayerKeyMovement(const std::string& layer, const std::string& property, double frame,
                                   const std::string& movement) {
    const vshot::LayerEntry& entry = entryOf(layer);
    const std::vector<LayerProperty> all = propertiesOf(entry);
    const LayerProperty& p = propertyNamed(all, entry, property);
    OJson candidate = root_;
    movementOnTrack(layerOf(candidate, layer), property, frame, movement, p.track, layer + " " + property);
    commit(std::move(candidate));
}

void Document::setLayerMember(const std::string& layer, const std::string& member, const OJson& value) {
    static const char* const kMembers[] = {"visible", "blendingMode", "inPoint", "outPoint"};
    if (std::find(std::begin(kMembers), std::end(kMembers), member) == std::end(kMembers))
        throw EditRefused("\"" + member + "\" is not a layer setting; use visible, blendingMode, inPoint or outPoint");
    if (entryOf(layer).type != vshot::LayerType::Footage)
        throw EditRefused("layer \"" + layer + "\" is not footage; " + member + " belongs to footage layers");
    OJson candidate = root_;
    OJson& l = layerOf(candidate, layer);
    if (value.is_null()) l.erase(member);
    else l[member] = value;
    commit(std::move(candidate));
}

void Document::moveLayer(const std::string& layer, int step) {
    OJson candidate = root_;
    OJson& layers = candidate["layers"];
    size_t at = 0;
    while (at < layers.size() && &layers[at] != &layerOf(candidate, layer)) ++at;
    const long to = long(at) + step;
    if (to < 0 || to >= long(layers.size())) return;  // already at the end
    std::swap(layers[at], layers[size_t(to)]);
    commit(std::move(candidate));
}

void Document::addFootage(const std::string& source) {
    std::string name = fs::path(source).stem().string();
    for (const char c : {'%', '#'}) name = name.substr(0, name.find(c));
    while (!name.empty() && (name.back() == '_' || name.back() == '.' || name.back() == '-')) name.pop_back();
    if (name.empty()) name = "footage";
    std::string unique = name;
    for (int n = 2; std::any_of(checked_->layers.begin(), checked_->layers.end(),
                                [&](const vshot::LayerEntry& l) { return l.name == unique; });
         ++n)
        unique = name + " " + std::to_string(n);
    OJson candidate = root_;
    candidate["layers"].push_back(OJson{{"name", unique}, {"type", "footage"}, {"source", source}});
    commit(std::move(candidate));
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
        OJson a = animationOf(effect, p.info.field, p.track, frame);
        if (!a.is_null()) out[p.info.field] = std::move(a);
    }
    return out;
}

OJson Document::layersAt(double frame) const {
    static const char* const kBlending[] = {"normal", "add", "screen", "multiply"};
    OJson out = OJson::array();
    const OJson& given = root_["layers"];
    for (size_t i = 0; i < checked_->layers.size(); ++i) {
        const vshot::LayerEntry& l = checked_->layers[i];
        const char* kind = l.type == vshot::LayerType::Camera ? "camera" : l.type == vshot::LayerType::Light ? "light" : "footage";
        OJson layer = {{"name", l.name}, {"type", kind}, {"effect", int(i) == checked_->effectLayer}};
        if (l.type == vshot::LayerType::Footage) {
            layer["source"] = l.footage.source;
            layer["visible"] = l.look.visible;
            layer["blendingMode"] = kBlending[size_t(l.look.blending)];
            layer["inPoint"] = std::isfinite(l.look.inPoint) ? OJson(l.look.inPoint) : OJson(nullptr);
            layer["outPoint"] = std::isfinite(l.look.outPoint) ? OJson(l.look.outPoint) : OJson(nullptr);
        }
        OJson values = OJson::object();
        OJson animation = OJson::object();
        OJson order = OJson::array();  // the page's JSON keeps no member order
        for (const LayerProperty& p : propertiesOf(l)) {
            order.push_back(p.name);
            values[p.name] = numbersJson(vshot::valueAt(*p.track, frame), p.components);
            OJson a = animationOf(given[i], p.name, *p.track, frame);
            if (!a.is_null()) animation[p.name] = std::move(a);
        }
        layer["properties"] = std::move(order);
        layer["values"] = std::move(values);
        layer["animation"] = std::move(animation);
        out.push_back(std::move(layer));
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
