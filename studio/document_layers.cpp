// The document's layers: their animatable properties, how footage is
// composited, the order of the stack.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>

#include "studio/document.h"
#include "studio/keyed_members.h"

namespace studio {

namespace fs = std::filesystem;

namespace {

// The animatable properties of a layer by name, with their tracks; the number
// of components each takes.
struct LayerProperty {
    const char* name;
    // Points into the LayerEntry given to propertiesOf, so it lasts no longer than that entry. The
    // methods here finish with it before they commit a new document.
    const vshot::Track* track;
    int components;
};

// The names are the members' names in the file as well, since they are used to look into the
// layer's JSON. Their order is the one layersAt reports.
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
    // Whatever is neither camera nor light counts as footage, with opacity as its one animatable
    // property.
    return {{"opacity", &l.look.opacity, 1}};
}

// The result is a reference into `all`, so the caller has to keep that vector alive while using
// it.
const LayerProperty& propertyNamed(const std::vector<LayerProperty>& all, const vshot::LayerEntry& l,
                                   const std::string& name) {
    for (const LayerProperty& p : all)
        if (p.name == name) return p;
    std::string list;
    for (const LayerProperty& p : all) list += (list.empty() ? "" : ", ") + std::string(p.name);
    throw EditRefused("layer \"" + l.name + "\" has no property \"" + name + "\"; it has " + list);
}

// A single component is written as a bare number and not as an array of one: a zoom is 540, a
// position is [960, 540, 0].
OJson numbersJson(const vshot::Value& v, int components) {
    if (components == 1) return numberJson(v[0]);
    OJson out = OJson::array();
    for (int i = 0; i < components; ++i) out.push_back(numberJson(v[size_t(i)]));
    return out;
}

}  // namespace

// Looks in the checked composition, for reading values and tracks. layerOf is its counterpart for
// the JSON that gets edited.
const vshot::LayerEntry& Document::entryOf(const std::string& name) const {
    for (const vshot::LayerEntry& l : checked().layers)
        if (l.name == name) return l;
    throw EditRefused("no layer is named \"" + name + "\"");
}

// The reference points into the root passed in, so edits reach the caller's candidate. Inserting
// or erasing layers afterwards can leave it dangling.
OJson& Document::layerOf(OJson& root, const std::string& name) const {
    for (OJson& l : root["layers"])
        if (l.is_object() && l.value("name", std::string()) == name) return l;
    throw EditRefused("no layer is named \"" + name + "\"");
}

// An empty layer name means the effect, so the key edits can treat its controls and the layers'
// properties alike.
OJson& Document::holderOf(OJson& root, const std::string& layer) const {
    return layer.empty() ? effectOf(root) : layerOf(root, layer);
}

const vshot::Track* Document::trackOf(const std::string& layer, const std::string& member) const {
    if (layer.empty()) {
        // Two cases are kept apart: a name missing from the catalogue is refused, while a known
        // parameter the composition does not set gives null, which the key edits take as having no
        // keys.
        if (!vshot::findParam(vshot::paramCatalog(), member))
            throw EditRefused("\"" + member + "\" is not an effect parameter");
        const vshot::EffectParam* p = param(member);
        return p ? &p->track : nullptr;
    }
    const vshot::LayerEntry& entry = entryOf(layer);
    // The vector from propertiesOf is a temporary, gone after this statement. The track pointer
    // outlives it because it points into the entry.
    return propertyNamed(propertiesOf(entry), entry, member).track;
}

// Gives the value in the form the file stores, so deleteKeys can write it straight back as a plain
// value. It reads the current document, not a candidate being built.
OJson Document::valueJsonAt(const std::string& layer, const std::string& member, double frame) const {
    if (layer.empty()) return fileValueAt(member, frame);
    const vshot::LayerEntry& entry = entryOf(layer);
    const std::vector<LayerProperty> all = propertiesOf(entry);
    const LayerProperty& p = propertyNamed(all, entry, member);
    return numbersJson(vshot::valueAt(*p.track, frame), p.components);
}

void Document::setLayerProperty(const std::string& layer, const std::string& property,
                                const std::vector<double>& value, double frame) {
    const vshot::LayerEntry& entry = entryOf(layer);
    const std::vector<LayerProperty> all = propertiesOf(entry);
    const LayerProperty& p = propertyNamed(all, entry, property);
    // The count must match exactly, so that one number is not taken for a position nor three for a
    // zoom.
    if (int(value.size()) != p.components)
        throw EditRefused(layer + " " + property + " takes " +
                          (p.components == 1 ? std::string("one number") : std::to_string(p.components) + " numbers"));
    // A Value has three components whatever the property. The ones not given stay 0, and
    // numbersJson leaves them out.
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
    // Sampled from the track as it stands, keyed or not, so toggleOnTrack is given the value the
    // property already has at this frame.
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
    // lightType is a setting of lights alone. On any other layer it falls through to the list
    // below and is refused as an unknown setting.
    if (member == "lightType" && entryOf(layer).type == vshot::LayerType::Light) {
        OJson candidate = root_;
        layerOf(candidate, layer)["lightType"] = value;
        return commit(std::move(candidate));
    }
    static const char* const kMembers[] = {"visible", "blendingMode", "inPoint", "outPoint"};
    if (std::find(std::begin(kMembers), std::end(kMembers), member) == std::end(kMembers))
        throw EditRefused("\"" + member + "\" is not a layer setting; use visible, blendingMode, inPoint or outPoint");
    // entryOf also refuses a layer that does not exist, so the candidate below is built only for a
    // footage layer that is there.
    if (entryOf(layer).type != vshot::LayerType::Footage)
        throw EditRefused("layer \"" + layer + "\" is not footage; " + member + " belongs to footage layers");
    OJson candidate = root_;
    OJson& l = layerOf(candidate, layer);
    // Null removes the member from the file instead of storing a null. layersAt reports an open in
    // or out point as null, so that value can be handed back unchanged.
    if (value.is_null()) l.erase(member);
    else l[member] = value;
    commit(std::move(candidate));
}

// Two layers trade places; those between them do not shift. In A, B, C a step of 1 on A gives B,
// A, C, but a step of 2 gives C, B, A.
void Document::moveLayer(const std::string& layer, int step) {
    OJson candidate = root_;
    OJson& layers = candidate["layers"];
    // The index is found by comparing addresses, which works because layerOf returns a reference
    // into this same candidate. It throws for an unknown name on the first pass.
    size_t at = 0;
    while (at < layers.size() && &layers[at] != &layerOf(candidate, layer)) ++at;
    // Signed, so a step above the first layer shows up as negative and is caught before the cast
    // to size_t.
    const long to = long(at) + step;
    if (to < 0 || to >= long(layers.size())) return;  // already at the end
    std::swap(layers[at], layers[size_t(to)]);
    commit(std::move(candidate));
}

void Document::addFootage(const std::string& source) {
    // The layer is named after the file, without its folder and extension.
    std::string name = fs::path(source).stem().string();
    // A frame pattern is cut off where it starts, then the separators left at the end are dropped:
    // "shot_%04d.png" gives "shot_" and then "shot". A name that is all pattern, like "####.png",
    // ends up empty and becomes "footage".
    for (const char c : {'%', '#'}) name = name.substr(0, name.find(c));
    while (!name.empty() && (name.back() == '_' || name.back() == '.' || name.back() == '-')) name.pop_back();
    if (name.empty()) name = "footage";
    std::string unique = name;
    // Numbered as uniqueLayerName does without numberFirst: the bare name first, then "shot 2",
    // "shot 3".
    for (int n = 2; std::any_of(checked().layers.begin(), checked().layers.end(),
                                [&](const vshot::LayerEntry& l) { return l.name == unique; });
         ++n)
        unique = name + " " + std::to_string(n);
    OJson candidate = root_;
    // Footage goes to the end of the list, whereas cameras, lights and solids are put at its
    // start.
    candidate["layers"].push_back(OJson{{"name", unique}, {"type", "footage"}, {"source", source}});
    commit(std::move(candidate));
}


OJson Document::layersAt(double frame) const {
    // Indexed below by the numeric value of the blending mode, so the words must stay in the order
    // of that enum.
    static const char* const kBlending[] = {"normal", "add", "screen", "multiply"};
    OJson out = OJson::array();
    // The file's layers and the checked ones are paired by index, so both lists must have the same
    // length and order.
    const OJson& given = root_["layers"];
    for (size_t i = 0; i < checked().layers.size(); ++i) {
        const vshot::LayerEntry& l = checked().layers[i];
        const char* kind = l.type == vshot::LayerType::Camera ? "camera" : l.type == vshot::LayerType::Light ? "light" : "footage";
        OJson layer = {{"name", l.name}, {"type", kind}, {"effect", int(i) == checked().effectLayer}};
        if (l.type == vshot::LayerType::Light) {
            static const std::pair<AEGP_LightType, const char*> kKinds[] = {{AEGP_LightType_PARALLEL, "parallel"},
                {AEGP_LightType_SPOT, "spot"}, {AEGP_LightType_POINT, "point"}, {AEGP_LightType_AMBIENT, "ambient"}};
            for (const auto& [type, word] : kKinds)
                if (l.light.type == type) layer["lightType"] = word;
        }
        if (l.type == vshot::LayerType::Footage) {
            layer["source"] = l.footage.source;
            layer["visible"] = l.look.visible;
            layer["blendingMode"] = kBlending[size_t(l.look.blending)];
            // An in or out point that is not finite means no limit on that side. JSON has no
            // infinity, so null stands for it.
            layer["inPoint"] = std::isfinite(l.look.inPoint) ? OJson(l.look.inPoint) : OJson(nullptr);
            layer["outPoint"] = std::isfinite(l.look.outPoint) ? OJson(l.look.outPoint) : OJson(nullptr);
        }
        OJson values = OJson::object();
        OJson animation = OJson::object();
        OJson order = OJson::array();  // the page's JSON keeps no member order
        for (const LayerProperty& p : propertiesOf(l)) {
            order.push_back(p.name);
            values[p.name] = numbersJson(vshot::valueAt(*p.track, frame), p.components);
            // animationOf gets the layer's JSON as well as the parsed track. Where it gives null
            // the property is left out of "animation", though its value is still listed.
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


}  // namespace studio
