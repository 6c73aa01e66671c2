// The composition the studio edits: the file's JSON as written (member order
// kept), checked by the shot library after every edit, so the page can only
// ever hold a composition `voxtera render` accepts. Edits are all or nothing.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "composition/composition_model.h"
#include "composition/control_json.h"
#include "composition/footage.h"
#include "media/footage_cache.h"

namespace studio {

using OJson = nlohmann::ordered_json;

// An edit the composition refuses; the message says why and what is allowed.
struct EditRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A Save that would replace what another program wrote; the message says so
// and what the page can do.
struct SaveRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Document {
public:
    // Throws vshot::ShotInputError for a missing or bad file.
    static Document fromFile(const std::string& path);
    // A one-layer composition of the footage's size, rate and length, the effect
    // fitted to it: a picture, an image sequence ("clip_%04d.png", "clip_####.png")
    // or a video. Save writes `savePath()`.
    static Document fromFootage(const std::string& path);

    const vshot::CompositionModel& checked() const { return checked_->composition; }
    // With the footage it names, opened: what the preview renders.
    std::shared_ptr<const vshot::OpenedComposition> checkedShared() const { return checked_; }
    const std::string& savePath() const { return savePath_; }
    const std::string& folder() const { return folder_; }
    int frameCount() const;
    // The file's text as Save writes it: what the page did not change as it was
    // written, down to its spacing and comments.
    std::string text() const;
    // The same, and whether the file's own layout gave way to a fresh one (kept
    // it would not have read back as this composition).
    struct SaveText {
        std::string text;
        bool freshLayout = false;
    };
    SaveText saveText() const;
    // `text` is now what the file holds.
    void saved(const std::string& text);

    // How the file on disk stands against what the studio last read from it or
    // wrote to it (for a new file: that there was none).
    enum class DiskChange { None, Changed, Removed, Created };
    DiskChange diskChange() const;
    // Writes `saveText()`. Another program's edit since is not replaced unless
    // `overOtherEdit`, and then kept beside as NAME~, as is the file's own text
    // when it gets a fresh layout. Throws SaveRefused, or vmedia::WriteError.
    struct Saved {
        std::string keptCopy;  // the copy's file name, "" when none
        bool freshLayout = false;
    };
    Saved save(bool overOtherEdit);
    // Reads the file again, taking another program's edit; refused (EditRefused,
    // nothing changed) when it is not a composition `voxtera render` takes.
    void reload();
    // The composition as the page holds it, without the footage it opened: what
    // undo keeps. `restore` reads such a state again.
    const OJson& snapshot() const { return root_; }
    void restore(const OJson& snapshot);

    // A value in the composition file's own form (number, choice name, true/false,
    // [r, g, b], layer name or null). On an animated control it sets the key at
    // `frame`, adding one where there is none.
    void setValue(const std::string& field, const OJson& value, double frame);
    // Adds a key at `frame` holding the value there, or removes the key there;
    // the last key removed leaves its value as a constant.
    void toggleKey(const std::string& field, double frame);
    // How the value moves at the key at `frame`: "linear", "hold", "ease",
    // "easeIn" or "easeOut". EditRefused where there is no key or the control
    // only holds.
    void setKeyMovement(const std::string& field, double frame, const std::string& movement);
    // The block's values (and its "fit") replace the effect's; layer choices and
    // keyed values stay.
    void applyPreset(const OJson& block, const std::string& name);
    // The constant, non-layer values the file sets, and its "fit": a preset.
    OJson presetBlock() const;
    // The control back to its registered default: the file no longer sets it.
    void reset(const std::string& field);

    // A camera's, light's or footage layer's animatable property ("position",
    // "zoom", "intensity", "opacity", ...) as numbers, set at `frame` when keyed.
    void setLayerProperty(const std::string& layer, const std::string& property, const std::vector<double>& value,
                          double frame);
    void toggleLayerKey(const std::string& layer, const std::string& property, double frame);
    void setLayerKeyMovement(const std::string& layer, const std::string& property, double frame,
                             const std::string& movement);
    // A footage layer's "visible", "blendingMode", "inPoint" or "outPoint"; null
    // takes the member out.
    void setLayerMember(const std::string& layer, const std::string& member, const OJson& value);
    // One place up (-1) or down (+1) in the stack.
    void moveLayer(const std::string& layer, int step);
    // A footage layer of `source` (relative to the folder) at the bottom of the stack.
    void addFootage(const std::string& source);

    // Values the plug-in receives at `frame`, by field: sliders numbers, popups
    // choice numbers, checkboxes true/false, colours "#rrggbb", layers a name or null.
    OJson valuesAt(double frame) const;
    // Fields given as keys: {field: {"keys": [frames...], "here": bool, "movement":
    // the key here's movement word, or "custom" for explicit sides}}.
    OJson animationAt(double frame) const;
    // Every layer, top to bottom: name, kind, how it is composited, and its
    // animatable properties' values and keys at `frame`.
    OJson layersAt(double frame) const;
    std::vector<std::string> footageLayerNames() const;
    // Footage files opened so far over all the edits.
    long long footageOpened() const { return footage_->opened(); }

private:
    Document() = default;
    OJson& effectOf(OJson& root) const;
    void commit(OJson candidate);
    void commitEffect(OJson candidate);
    const vshot::EffectParam* param(const std::string& field) const;
    OJson fileValueAt(const std::string& field, double frame) const;
    OJson& layerOf(OJson& root, const std::string& name) const;
    const vshot::LayerEntry& entryOf(const std::string& name) const;
    SaveText textOf(const OJson& root) const;
    std::optional<std::string> onDisk() const;

    OJson root_;
    std::string savedText_;  // what the file holds ("" for a new file)
    OJson savedRoot_;
    std::shared_ptr<const vshot::OpenedComposition> checked_;
    std::string name_;      // for messages
    std::string folder_;    // paths in the file are relative to it
    std::string savePath_;
    size_t effectLayer_ = 0;  // in root_["layers"]
    // The footage of every reading of the document: a change opens no file.
    std::shared_ptr<vmedia::FootageCache> footage_ = std::make_shared<vmedia::FootageCache>();
};

// A number as a file holds it: whole numbers without a fraction.
using vshot::numberJson;

// Key times this close (in frames) are the same key.
bool sameFrame(double a, double b);

}  // namespace studio
