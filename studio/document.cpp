/*
 * Keeps an edited composition in two matching forms: root_, the JSON as the file orders it, and
 * checked_, the model read from that JSON with its footage opened. An edit copies root_, changes
 * the copy and passes it to commit or commitEffect, which read it and replace both members only
 * once that has succeeded. A refusal is thrown as EditRefused and leaves both as they were.
 * Queries take values from checked_ and the file's own wording from root_. For saving, the last
 * saved text and its parsed tree serve as the pattern that keeps the file's layout.
 */
#include "studio/document.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "composition/composition_error.h"
#include "composition/composition_loader.h"
#include "composition/control_values.h"
#include "composition/effect_reader.h"
#include "composition/json_locations.h"
#include "composition/shot_error.h"
#include "media/media_error.h"
#include "media/regular_file.h"
#include "params/controls.h"
#include "shot/frame_range.h"
#include "studio/keyed_members.h"
#include "studio/shaped_json.h"

namespace studio {

namespace fs = std::filesystem;

namespace {

// Channels are expected in 0 to 255 and are rounded, not cut: 127.6 becomes 128. The leading 255
// is alpha, which PF_Pixel stores first.
std::string hex(double r, double g, double b) {
    PF_Pixel p{255, uint8_t(std::lround(r)), uint8_t(std::lround(g)), uint8_t(std::lround(b))};
    return vshot::hexColor(p);
}

std::string readWhole(const std::string& path) {
    try {
        const std::vector<uint8_t> bytes = vmedia::readRegularFile(path, "cannot read " + path + ": ");
        return std::string(bytes.begin(), bytes.end());
    } catch (const vmedia::ReadError& e) {
        // Turned into the one error type that fromFile promises its callers for a missing or bad
        // file.
        throw vshot::ShotInputError(e.what());
    }
}

// Refused as `voxtera render` refuses the text, a key given twice included.
OJson parseText(const std::string& text, const std::string& name) {
    try {
        return vshot::parseOrderedJsonText(text, name, "a composition file");
    } catch (const vshot::CompositionError& e) {
        throw vshot::ShotInputError(e.what());
    }
}

}  // namespace

// The tolerance absorbs rounding in computed times: 12 and 12.0000004 are one frame, 12 and
// 12.00001 are two.
bool sameFrame(double a, double b) { return std::fabs(a - b) < 1e-6; }

Document Document::fromFile(const std::string& path) {
    Document d;
    d.name_ = path;
    d.savePath_ = path;
    // Made absolute at once, so that footage paths still resolve if the working directory changes
    // later.
    d.folder_ = fs::absolute(fs::path(path)).parent_path().string();
    d.savedText_ = readWhole(path);
    d.savedRoot_ = parseText(d.savedText_, path);
    try {
        // commit takes its argument by value, so savedRoot_ stays as the tree of the saved text
        // while root_ moves on with the edits.
        d.commit(d.savedRoot_);
    } catch (const EditRefused& e) {
        throw vshot::ShotInputError(e.what());
    }
    return d;
}

int Document::frameCount() const { return vshot::frameCount(checked().durationFrames); }

Document::SaveText Document::textOf(const OJson& root) const {
    // A new file has no layout to lose, so its fresh text is not flagged as freshLayout.
    if (savedText_.empty()) return {freshJsonText(root), false};
    // No result means the old layout could not carry the new tree; the text is then written afresh
    // and flagged, so the caller can tell.
    std::optional<std::string> shaped = shapedJsonText(savedText_, savedRoot_, root);
    if (!shaped) return {freshJsonText(root), true};
    return {std::move(*shaped), false};
}

Document::SaveText Document::saveText() const { return textOf(root_); }

std::string Document::text() const { return textOf(root_).text; }

// Goes through the full reading, because a snapshot may differ from the present state in any
// layer. It can therefore throw EditRefused like an edit.
void Document::restore(const OJson& snapshot) { commit(snapshot); }

void Document::saved(const std::string& text) {
    // The text and its tree must change together, since textOf uses them as a pair. Call this only
    // while root_ is still what `text` was made from.
    savedText_ = text;
    savedRoot_ = root_;
}

// Indexing a mutable tree creates missing members instead of failing, so `root` must have its
// layers in the order for which commit set effectLayer_.
OJson& Document::effectOf(OJson& root) const { return root["layers"][effectLayer_]["effect"]; }

// The document is read as the JSON value it is: no text is written and parsed
// again, and footage comes through the document's cache.
void Document::commit(OJson candidate) {
    // Built apart from checked_, so that an exception below leaves the document untouched.
    auto opened = std::make_shared<vshot::OpenedComposition>();
    try {
        opened->composition = vshot::compositionFromJson(vshot::Json(candidate), name_, folder_, vshot::paramCatalog(), *footage_);
        opened->footage = vshot::openFootage(opened->composition, *footage_);
    } catch (const vshot::CompositionError& e) {
        throw EditRefused(e.what());
    } catch (const vshot::ShotInputError& e) {
        throw EditRefused(e.what());
    } catch (const vmedia::ReadError& e) {
        throw EditRefused(e.what());
    }
    const OJson& layers = candidate["layers"];
    // The index is found again on each full reading, because an edit may have reordered the
    // layers. If several layers had an effect, the last would count.
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].is_object() && layers[i].contains("effect")) effectLayer_ = i;
    root_ = std::move(candidate);
    // The pointer is replaced, not the model behind it, so whoever holds an earlier
    // checkedShared() keeps a complete, unchanged composition.
    checked_ = std::move(opened);
}

// The candidate may differ from root_ only inside the effect: on the short path any other change
// would enter root_ without reaching checked_. Fit is looked for in both the old model and the new
// effect, so taking it out also causes a full reading.
void Document::commitEffect(OJson candidate) {
    // Fitting to the layer depends on the effect's values and the layer's size:
    // the whole document is read again (its footage from the cache).
    if (checked().fit || effectOf(candidate).contains(vshot::kFitKey)) return commit(std::move(candidate));
    // Only the effect changed: its values are read again, the layers (and their
    // decoded pictures) are kept.
    auto opened = std::make_shared<vshot::OpenedComposition>(*checked_);
    // This is a copy of the checked model, as others may share the old one; only its params are
    // replaced below.
    vshot::CompositionModel& composition = opened->composition;
    const vshot::Reader reader{name_, nullptr, composition.frameRate, footage_.get()};
    const std::string where = vshot::memberPath(composition.layers.at(effectLayer_).path, "effect");
    try {
        composition.params =
            vshot::readEffectParams(reader, vshot::Json(effectOf(candidate)), where, composition, vshot::paramCatalog());
    } catch (const vshot::CompositionError& e) {
        throw EditRefused(e.what());
    }
    root_ = std::move(candidate);
    checked_ = std::move(opened);
}

// Null means that the file does not set the field. The pointer leads into checked_, so use it
// before the next commit replaces that.
const vshot::EffectParam* Document::param(const std::string& field) const {
    for (const vshot::EffectParam& p : checked().params)
        if (p.info.field == field) return &p;
    return nullptr;
}

OJson Document::fileValueAt(const std::string& field, double frame) const {
    const vshot::ParamInfo* info = vshot::findParam(vshot::paramCatalog(), field);
    if (!info) throw EditRefused("\"" + field + "\" is not an effect parameter");
    // A layer choice is tracked as an index but written in the file as a name, which valuesAt
    // looks up.
    if (info->kind == vshot::ParamKind::Layer) return valuesAt(frame)[field];
    const vshot::EffectParam* p = param(field);
    // A field the file leaves out has its registered default at every frame.
    return vshot::controlValueJson(*info, p ? vshot::valueAt(p->track, frame) : info->defaultValue);
}

void Document::setValue(const std::string& field, const OJson& value, double frame) {
    OJson candidate = root_;
    const vshot::EffectParam* p = param(field);
    // A null track tells setOnTrack that the file has no value for this field yet.
    setOnTrack(effectOf(candidate), field, value, frame, p ? &p->track : nullptr);
    commitEffect(std::move(candidate));
}

void Document::toggleKey(const std::string& field, double frame) {
    // Read before anything changes, so that a new key takes the value the control already has at
    // this frame.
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
    if (!vshot::findParam(vshot::paramCatalog(), field)) throw EditRefused("\"" + field + "\" is not an effect parameter");
    OJson candidate = root_;
    // Erasing a field that is not there does nothing, so resetting twice is harmless.
    effectOf(candidate).erase(field);
    commitEffect(std::move(candidate));
}

void Document::applyPreset(const OJson& block, const std::string& name) {
    if (!block.is_object()) throw EditRefused(name + ": a preset is an object of values by settings field name");
    OJson candidate = root_;
    OJson& effect = effectOf(candidate);
    // Built anew so that constants the preset lacks fall back to their defaults. With effect {a:
    // 1, b: keys} and block {b: 5, c: 2}, the result is {b: keys, c: 2}: a is dropped, b keeps its
    // keys and c is added.
    OJson next = OJson::object();
    for (auto it = effect.begin(); it != effect.end(); ++it) {
        const vshot::ParamInfo* info = vshot::findParam(vshot::paramCatalog(), it.key());
        // An object value is a keyed one. A constant "fit" is not carried over, so it survives
        // only if the block brings its own.
        if ((info && info->kind == vshot::ParamKind::Layer) || it.value().is_object()) next[it.key()] = it.value();
    }
    for (auto it = block.begin(); it != block.end(); ++it) {
        // Keys kept from the effect win over the block's value for the same field.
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
        const vshot::ParamInfo* info = vshot::findParam(vshot::paramCatalog(), it.key());
        // Fit is accepted by its key, the other members by the catalogue; layer choices stay out,
        // as they name layers of this composition.
        const bool look = it.key() == vshot::kFitKey || (info && info->kind != vshot::ParamKind::Layer);
        if (look && !it.value().is_object()) block[it.key()] = it.value();
    }
    return block;
}

OJson Document::valuesAt(double frame) const {
    OJson values = OJson::object();
    using namespace vx;
    // The first pass fills in the defaults of controls that have a settings field; the second
    // overwrites those the file sets, so both passes must use the same field names.
    for (const Control& c : kControls) {
        if (c.field.type == FieldType::None || !*c.field.name) continue;
        OJson v;
        switch (c.kind) {
            // The default is 16.16 fixed point: 32768 becomes 0.5.
            case ControlKind::FixedSlider: v = double(c.dflt) / 65536.0; break;
            case ControlKind::Popup: v = int(c.dflt); break;
            case ControlKind::Checkbox: v = c.dflt != 0; break;
            case ControlKind::Color: v = vshot::hexColor(c.colorDefault); break;
            case ControlKind::Layer:
                // A default of "myself" shows as the name of the layer that carries the effect.
                v = c.dflt == PF_LayerDefault_MYSELF ? OJson(checked().layers.at(size_t(checked().effectLayer)).name)
                                                     : OJson(nullptr);
                break;
            default: continue;
        }
        values[c.field.name] = v;
    }
    for (const vshot::EffectParam& p : checked().params) {
        const vshot::Value x = vshot::valueAt(p.track, frame);
        switch (p.info.kind) {
            case vshot::ParamKind::Number: values[p.info.field] = x[0]; break;
            // Tracks hold doubles, so the choice is rounded; a plain cast would turn 2.9999 into
            // 2.
            case vshot::ParamKind::Popup: values[p.info.field] = int(std::lround(x[0])); break;
            case vshot::ParamKind::Checkbox: values[p.info.field] = x[0] != 0; break;
            case vshot::ParamKind::Color: values[p.info.field] = hex(x[0], x[1], x[2]); break;
            case vshot::ParamKind::Layer: {
                const long i = std::lround(x[0]);
                // An index outside the layers, such as -1, means no layer and becomes null. The
                // sign is tested before the cast, which would make -1 a huge number.
                values[p.info.field] =
                    i >= 0 && size_t(i) < checked().layers.size() ? OJson(checked().layers[size_t(i)].name) : OJson(nullptr);
                break;
            }
        }
    }
    return values;
}

OJson Document::animationAt(double frame) const {
    OJson out = OJson::object();
    const OJson& effect = root_["layers"][effectLayer_]["effect"];
    for (const vshot::EffectParam& p : checked().params) {
        OJson a = animationOf(effect, p.info.field, p.track, frame);
        // Null marks a field without keys, which is left out of the result.
        if (!a.is_null()) out[p.info.field] = std::move(a);
    }
    return out;
}

std::vector<std::string> Document::footageLayerNames() const {
    std::vector<std::string> names;
    for (const vshot::LayerEntry& l : checked().layers)
        if (l.type == vshot::LayerType::Footage) names.push_back(l.name);
    return names;
}

}  // namespace studio
