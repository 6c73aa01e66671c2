// The composition the studio edits: the file's JSON as written (member order
// kept), checked by the shot library after every edit, so the page can only
// ever hold a composition `voxtera render` accepts. Edits are all or nothing.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "media/footage_cache.h"
#include "shot/composition_model.h"

namespace studio {

using OJson = nlohmann::ordered_json;

// An edit the composition refuses; the message says why and what is allowed.
struct EditRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Document {
public:
    // Throws vshot::ShotInputError for a missing or bad file.
    static Document fromFile(const std::string& path);
    // A one-layer composition of the picture's size, the effect fitted to it;
    // Save writes `savePath()`.
    static Document fromImage(const std::string& path);

    const vshot::CompositionFile& checked() const { return *checked_; }
    std::shared_ptr<const vshot::CompositionFile> checkedShared() const { return checked_; }
    const std::string& savePath() const { return savePath_; }
    const std::string& folder() const { return folder_; }
    int frameCount() const;
    // The file's text as Save writes it.
    std::string text() const;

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

    // Values the plug-in receives at `frame`, by field: sliders numbers, popups
    // choice numbers, checkboxes true/false, colours "#rrggbb", layers a name or null.
    OJson valuesAt(double frame) const;
    // Fields given as keys: {field: {"keys": [frames...], "here": bool, "movement":
    // the key here's movement word, or "custom" for explicit sides}}.
    OJson animationAt(double frame) const;
    // Cameras and lights with their values at `frame`.
    OJson camerasAndLightsAt(double frame) const;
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

    OJson root_;
    std::shared_ptr<const vshot::CompositionFile> checked_;
    std::string name_;      // for messages
    std::string folder_;    // paths in the file are relative to it
    std::string savePath_;
    size_t effectLayer_ = 0;  // in root_["layers"]
    // The footage of every reading of the document: a change opens no file.
    std::shared_ptr<vmedia::FootageCache> footage_ = std::make_shared<vmedia::FootageCache>();
};

// A number as a file holds it: whole numbers without a fraction.
OJson numberJson(double v);

// Key times this close (in frames) are the same key.
bool sameFrame(double a, double b);

}  // namespace studio
