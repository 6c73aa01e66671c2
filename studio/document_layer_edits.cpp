// Building the layer stack: cameras, lights and solids added, layers
// duplicated, renamed and deleted, the effect's layer controls following.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "composition/color_parse.h"
#include "media/atomic_file.h"
#include "media/image_io.h"
#include "studio/document.h"

namespace studio {

namespace fs = std::filesystem;

namespace {

// The words addLight accepts and writes as lightType. layersAt reports the same four, so a new
// kind belongs in both places.
const char* const kLightKinds[] = {"parallel", "spot", "point", "ambient"};

bool isLayerControl(const std::string& field) {
    const vshot::ParamInfo* info = vshot::findParam(vshot::paramCatalog(), field);
    return info && info->kind == vshot::ParamKind::Layer;
}

// Every layer name a layer control's value holds (a constant or each key's),
// through `change`.
template <typename Change>
void eachLayerChoice(OJson& effect, Change change) {
    // The JSON is edited in place, because `change` gets a reference to each value. It may be
    // handed a null as well as a name, so callers test for a string first.
    for (auto it = effect.begin(); it != effect.end(); ++it) {
        if (!isLayerControl(it.key())) continue;
        OJson& v = it.value();
        if (v.is_object() && v.contains("keys")) {
            // A key is an array with the frame first and the value second; anything shorter holds
            // no choice and is passed over.
            for (OJson& k : v["keys"])
                if (k.is_array() && k.size() >= 2) change(k[1]);
        } else {
            change(v);
        }
    }
}

}  // namespace

// With numberFirst the first camera is "Camera 1". Without it the base is tried bare and numbering
// starts at 2: "Sky" becomes "Sky 2", and a copy of "Sky 2" becomes "Sky 2 2".
std::string Document::uniqueLayerName(const std::string& base, bool numberFirst) const {
    const auto taken = [&](const std::string& n) {
        return std::any_of(checked().layers.begin(), checked().layers.end(),
                           [&](const vshot::LayerEntry& l) { return l.name == n; });
    };
    if (!numberFirst && !taken(base)) return base;
    // The lowest free number is taken, so a gap left by a deleted layer is filled again.
    for (int n = numberFirst ? 1 : 2;; ++n)
        if (const std::string name = base + " " + std::to_string(n); !taken(name)) return name;
}

// Where the effect's own camera stands at `frame`, so the picture stays as it was.
std::string Document::addCamera(double frame) {
    const std::string name = uniqueLayerName("Camera", true);
    // Values are sampled at one frame and written as plain numbers, so the new camera has no keys
    // even where the effect's controls are animated.
    const OJson v = valuesAt(frame);
    const auto triple = [&](const char* x, const char* y, const char* z) {
        return OJson::array({numberJson(v[x].get<double>()), numberJson(v[y].get<double>()), numberJson(v[z].get<double>())});
    };
    // The view angle the plug-in reads from a camera is atan(H / 2 / zoom), H the effect layer's height.
    const vshot::CompositionModel& c = checked();
    const double height = c.fitHeight > 0 ? c.fitHeight : c.height;
    // viewAngle is a full angle in degrees, so its half goes to tan in radians. A height of 1080
    // and an angle of 90 give 540 / tan 45, a zoom of 540.
    const double zoom = height / 2 / std::tan(v["viewAngle"].get<double>() / 2 * 3.14159265358979323846 / 180);
    OJson candidate = root_;
    OJson& layers = candidate["layers"];
    // Putting a layer first shifts the index of all the others. The effect's layer controls hold
    // names, so they need no rewriting.
    layers.insert(layers.begin(), OJson{{"name", name}, {"type", "camera"},
                                        {"position", triple("cameraPositionX", "cameraPositionY", "cameraPositionZ")},
                                        {"pointOfInterest", triple("pointOfInterestX", "pointOfInterestY", "pointOfInterestZ")},
                                        {"rotation", triple("cameraRotationX", "cameraRotationY", "cameraRotationZ")},
                                        {"zoom", numberJson(zoom)}});
    commit(std::move(candidate));
    return name;
}

std::string Document::addLight(const std::string& kind) {
    if (std::find(std::begin(kLightKinds), std::end(kLightKinds), kind) == std::end(kLightKinds))
        throw EditRefused("\"" + kind + "\" is not a light type; use parallel, spot, point or ambient");
    const std::string name = uniqueLayerName("Light", true);
    OJson candidate = root_;
    OJson& layers = candidate["layers"];
    layers.insert(layers.begin(), OJson{{"name", name}, {"type", "light"}, {"lightType", kind}});
    commit(std::move(candidate));
    return name;
}

std::string Document::addSolid(const std::string& hexColor) {
    const std::optional<vmedia::Rgb> rgb = vshot::parseColor(hexColor);
    if (!rgb) throw EditRefused("solid colour \"" + hexColor + "\": expected " + vshot::colorForms());
    const vshot::CompositionModel& c = checked();
    char file[64];
    // Colour and size make up the name, so asking for the same solid again finds the same file:
    // pure red at 1920 by 1080 is solid_ff0000_1920x1080.png.
    std::snprintf(file, sizeof file, "solid_%02x%02x%02x_%dx%d.png", rgb->red, rgb->green, rgb->blue, c.width, c.height);
    const fs::path path = fs::path(folder_) / file;
    if (!fs::exists(path)) {
        vmedia::RgbaImage picture{c.width, c.height, {}};
        picture.rgba.reserve(size_t(c.width) * size_t(c.height) * 4);
        // The product is taken in long, since two int sides could overflow when multiplied.
        for (long i = 0; i < long(c.width) * c.height; ++i)
            picture.rgba.insert(picture.rgba.end(), {rgb->red, rgb->green, rgb->blue, 255});
        // The picture is written before the commit, so it exists by the time the composition names
        // it. If the commit is refused, the file stays in the folder for the next request.
        vmedia::writeFileAtomically(path.string(), vmedia::encodePng(picture));
    }
    const std::string name = uniqueLayerName("Solid", true);
    OJson candidate = root_;
    OJson& layers = candidate["layers"];
    // The source is the bare file name, with no folder in front.
    layers.insert(layers.begin(), OJson{{"name", name}, {"type", "footage"}, {"source", file}});
    commit(std::move(candidate));
    return name;
}

std::string Document::duplicateLayer(const std::string& layer) {
    OJson candidate = root_;
    OJson& layers = candidate["layers"];
    OJson copy = layerOf(candidate, layer);
    // The effect stays with the original layer, so duplicating does not give the composition a
    // second one.
    copy.erase("effect");
    const std::string name = uniqueLayerName(layer, false);
    copy["name"] = name;
    // layerOf has already refused an unknown name, so this search finds the layer. The copy takes
    // its index and the original moves one place down the list.
    auto at = std::find_if(layers.begin(), layers.end(),
                           [&](const OJson& l) { return l.is_object() && l.value("name", std::string()) == layer; });
    layers.insert(at, std::move(copy));
    commit(std::move(candidate));
    return name;
}

void Document::renameLayer(const std::string& layer, const std::string& newName) {
    if (newName.empty()) throw EditRefused("a layer's name cannot be empty");
    // This has to come before the uniqueness test, which would find the layer's own name taken.
    if (newName == layer) return;
    // Any answer other than newName itself means that the name is in use.
    if (uniqueLayerName(newName, false) != newName)
        throw EditRefused("a layer is named \"" + newName + "\" already; layer names are unique");
    OJson candidate = root_;
    layerOf(candidate, layer)["name"] = newName;
    // Layer controls refer to layers by name, so they change in the same commit; otherwise they
    // would name a layer that is gone.
    eachLayerChoice(effectOf(candidate), [&](OJson& v) {
        if (v.is_string() && v.get<std::string>() == layer) v = newName;
    });
    commit(std::move(candidate));
}

void Document::deleteLayer(const std::string& layer) {
    OJson candidate = root_;
    // layerOf throws for an unknown name, so the erase below has an element to remove.
    if (layerOf(candidate, layer).contains("effect"))
        throw EditRefused("layer \"" + layer + "\" holds the effect; it cannot be deleted");
    // Controls that chose this layer are set to null. A keyed control keeps its keys, and only the
    // values naming the layer change.
    eachLayerChoice(effectOf(candidate), [&](OJson& v) {
        if (v.is_string() && v.get<std::string>() == layer) v = nullptr;
    });
    OJson& layers = candidate["layers"];
    layers.erase(std::find_if(layers.begin(), layers.end(), [&](const OJson& l) {
        return l.is_object() && l.value("name", std::string()) == layer;
    }));
    commit(std::move(candidate));
}

}  // namespace studio
