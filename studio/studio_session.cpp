/*
 * Turns the page's JSON requests into edits of one open document and answers with the state the
 * page shows next. An edit handler reads its input, takes mutex_, sets stepName_ and passes a
 * lambda to edited(), which snapshots the document, runs the lambda, records the undo step and
 * calls changed() to hand the checked composition to the preview engine. Undo, redo and reload end
 * in the same changed(). News travels the other way through the publish callback: frames, failures
 * and cache state from the engine, progress from the shot job, and disk changes from a one-second
 * watch. Private helpers that read the document do not lock, so their caller must hold mutex_.
 */
#include "studio/studio_session.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <sys/stat.h>

#include "composition/composition_error.h"
#include "composition/composition_loader.h"
#include "composition/control_fields.h"
#include "composition/control_value_reader.h"
#include "composition/settings_check.h"
#include "composition/shot_error.h"
#include "media/atomic_file.h"
#include "params/controls.h"
#include "session/param_listing.h"
#include "session/set_values.h"
#include "shot/frame_range.h"
#include "studio/control_description.h"
#include "studio/dof_hint.h"
#include "studio/preset_pictures.h"
#include "studio/edit_history.h"
#include "studio/folder_listing.h"
#include "studio/periodic_task.h"
#include "studio/request_body.h"
#include "studio/shot_job.h"

namespace studio {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Given to changed() as the control index where one edit can touch several controls: undo, redo,
// reload, presets and edits of keys. Layer edits give 0 instead.
constexpr int kObjectTypeIndex = 1;
constexpr size_t kUndoDepth = 200;
// 256 shifted by 20 bits is 268,435,456 bytes. stateOfFrame() shifts the history's limit back by
// 20 to report it in megabytes.
constexpr size_t kUndoBytes = size_t(256) << 20;
// filesJson() puts this before the names from presetFolder_ and listedPreset() takes it off again,
// so both must use the same prefix. "bundled/soft.json" is read as soft.json in that folder.
const char* const kBundledPrefix = "bundled/";

// The page's answers are plain JSON; the document's values keep their members' order.
json toJson(const OJson& v) {
    // Ordered and plain JSON are different types, so the value is rebuilt member by member through
    // recursion. Signed, unsigned and floating numbers keep their own cases, so that an integer 3
    // does not reach the page as 3.0.
    switch (v.type()) {
        case OJson::value_t::object: {
            json out = json::object();
            for (const auto& [name, member] : v.items()) out[name] = toJson(member);
            return out;
        }
        case OJson::value_t::array: {
            json out = json::array();
            for (const OJson& element : v) out.push_back(toJson(element));
            return out;
        }
        case OJson::value_t::string: return v.get<std::string>();
        case OJson::value_t::boolean: return v.get<bool>();
        case OJson::value_t::number_integer: return v.get<OJson::number_integer_t>();
        case OJson::value_t::number_unsigned: return v.get<OJson::number_unsigned_t>();
        case OJson::value_t::number_float: return v.get<OJson::number_float_t>();
        case OJson::value_t::binary: return json::binary(v.get_binary());
        case OJson::value_t::discarded: return json(json::value_t::discarded);
        // Null is the one type left over, and it stays null.
        default: return nullptr;
    }
}

// The page gets these words both in "disk" events and in the full state.
const char* diskChangeName(Document::DiskChange change) {
    switch (change) {
        case Document::DiskChange::Changed: return "changed";
        case Document::DiskChange::Removed: return "removed";
        case Document::DiskChange::Created: return "created";
        default: return "none";
    }
}

// Size, times and file number: any write or replacement changes one of them.
std::string fileStamp(const std::string& path) {
    struct stat st {};
    // A failed stat is a stamp of its own, so a file that vanishes or comes back also counts as a
    // change.
    if (::stat(path.c_str(), &st) != 0) return "absent";
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
           std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
}

// compare() clips the range to the length of s, so a text shorter than the prefix is simply
// unequal.
bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Splits the text at commas and reads each part as one finite number, with spaces or tabs allowed
// around it. "1, 2.5" gives 1 and 2.5. The result holds at least one number, because an empty text
// is refused; setLayerMember() relies on that.
std::vector<double> numbersIn(const std::string& text, const std::string& what) {
    std::vector<double> out;
    size_t at = 0;
    // The test is <= so that the empty part after a last comma is looked at too: for "1," the
    // second round starts at 2, the text's size, finds a blank part and refuses it.
    while (at <= text.size()) {
        const size_t end = text.find(',', at);
        const std::string part = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        char* stop = nullptr;
        const double v = std::strtod(part.c_str(), &stop);
        // Blank parts need a test of their own: strtod returns 0 for them and the rest it leaves
        // is blank as well. The test of the rest refuses "3px", and isfinite refuses "nan", "inf"
        // and overflow such as 1e999, all of which strtod accepts.
        const bool blank = part.find_first_not_of(" \t") == std::string::npos;
        if (blank || std::string(stop).find_first_not_of(" \t") != std::string::npos || !std::isfinite(v))
            throw RequestRefused(400, what + " takes numbers; \"" + part + "\" is not a number");
        out.push_back(v);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

}  // namespace

// Describes a frame without its picture bytes; generation is the number that frame() takes to find
// it again. The same form serves the "frame" event, lastFrame in the full state and shown in
// setView().
json frameJson(const PreviewFrame& f) {
    return json{{"generation", f.generation}, {"request", f.request}, {"frame", f.frame},
                {"milliseconds", f.milliseconds}, {"encodeMilliseconds", f.encodeMilliseconds}, {"cached", f.cached}, {"width", f.width}, {"height", f.height},
                {"interrupted", f.interrupted}, {"key", f.key}};
}

// A message of the composition's reader in the page's words: no file
// position (the page's state is not the file yet) and the layer by name.
std::string StudioSession::inPageWords(std::string text) const {
    // With a file shot.json whose layer 1 is named Title, "shot.json:12:5: layers[1].position: too
    // long" becomes "Title position: too long", and "layers[1].effect.glow" becomes "Title: glow".
    const std::string file = document_.checked().file;
    if (startsWith(text, file + ":")) {
        size_t at = file.size() + 1;
        while (at < text.size() && (std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == ':')) ++at;
        // The position is cut off only when a space ends it; otherwise the message stays whole.
        if (at < text.size() && text[at] == ' ') text = text.substr(at + 1);
    }
    for (size_t open = text.find("layers["); open != std::string::npos; open = text.find("layers[", open)) {
        const size_t close = text.find(']', open);
        if (close == std::string::npos) break;
        const size_t index = size_t(std::atol(text.substr(open + 7, close - open - 7).c_str()));
        // A layer the checked composition does not hold has no name to show, so its index stays in
        // the text. A negative index turns into a huge size_t and ends the loop here too.
        if (index >= document_.checked().layers.size()) break;
        std::string rest = text.substr(close + 1);
        std::string name = document_.checked().layers[index].name;
        if (startsWith(rest, ".effect.")) rest = ": " + rest.substr(8);
        else if (startsWith(rest, ".")) rest = " " + rest.substr(1);
        text = text.substr(0, open) + name + rest;
        // The search goes on behind the inserted name. A layer that is itself named "layers[0]"
        // would otherwise be found and replaced without end.
        open += name.size();
    }
    return text;
}

json StudioSession::warnings() const {
    json out = json::array();
    for (const std::string& w : vshot::ineffectiveSettingsOf(document_.checked())) out.push_back(inPageWords(w));
    return out;
}

// Runs one edit of the document: refused, it changes nothing; done, it can
// be undone. Values of one drag (`gesture`: the same value set again within
// a second) are undone together.
template <typename Edit>
json StudioSession::edited(int changedIndex, Edit edit, const std::string& gesture) {
    // The edit changes the document in place, so the state to go back to is taken first. The
    // caller holds mutex_ and has set stepName_, which becomes the name of the undo step.
    OJson before = document_.snapshot();
    try {
        edit();
    } catch (const EditRefused& e) {
        // Leaving here skips everything below: no undo step is recorded, the last gesture stays as
        // it was and the engine gets no update.
        throw EditRefused(inPageWords(e.what()));
    }
    const auto now = std::chrono::steady_clock::now();
    // The second counts from the last edit, not from the first: values set at 0, 0.8 and 1.6
    // seconds are one step, and undo goes back to before the first. canUndo() covers a history
    // that holds no step to join.
    const bool sameGesture = !gesture.empty() && gesture == lastGesture_ && now - lastEdit_ < std::chrono::seconds(1) &&
                             history_.canUndo();
    // Stored even when empty, so an edit without a gesture ends a drag: value, key, value within a
    // second are three steps.
    lastGesture_ = gesture;
    lastEdit_ = now;
    if (!sameGesture) history_.edited(std::move(before), stepName_);
    stepName_.clear();
    return changed(changedIndex);
}

json StudioSession::stepHistory(bool back) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Asked before a target is fetched below, since an empty history has none to give.
    if (!(back ? history_.canUndo() : history_.canRedo()))
        throw RequestRefused(409, std::string("nothing to ") + (back ? "undo" : "redo"));
    // A value set right after an undo must start a step of its own, even if it repeats the last
    // gesture within the second.
    lastGesture_.clear();
    // The present state goes to the history for the opposite direction, so that a redo can return
    // to what an undo leaves.
    OJson now = document_.snapshot();
    try {
        // Restored before the history moves: if the document refuses the target, both directions
        // keep their steps.
        document_.restore(back ? history_.undoTarget() : history_.redoTarget());
    } catch (const EditRefused& e) {  // its footage went missing since, say
        throw EditRefused(inPageWords(e.what()));
    }
    if (back) history_.undone(std::move(now));
    else history_.redone(std::move(now));
    return changed(kObjectTypeIndex);
}

// ---- answers ----
json StudioSession::hiddenFields() const {
    // Runs from index 1 to the end of the shorter list, so an empty hidden_ gives an empty array.
    // A control without a field name is sent with a null field and is known by its index alone.
    json out = json::array();
    const std::vector<std::string>& fields = vshot::controlFieldNames();
    for (size_t i = 1; i < hidden_.size() && i < fields.size(); ++i)
        if (hidden_[i]) out.push_back(json{{"index", i}, {"field", fields[i].empty() ? json(nullptr) : json(fields[i])}});
    return out;
}

// The common answer to edits, undo, redo and view changes, and the base of fullState(). request is
// the number the engine gave for this change; frame and failure events carry a request number as
// well. fullState() passes 0, as it asks the engine for nothing new.
json StudioSession::stateOfFrame(uint64_t request) const {
    const int frame = viewedFrame();
    return json{{"request", request},
                {"frame", frame},
                {"values", toJson(document_.valuesAt(frame))},
                {"animation", toJson(document_.animationAt(frame))},
                {"layerList", toJson(document_.layersAt(frame))},
                {"history", {{"undo", history_.undoSteps()}, {"redo", history_.redoSteps()},
                             {"dropped", history_.dropped()}, {"maxSteps", history_.maxSteps()},
                             {"maxMegabytes", history_.maxBytes() >> 20},
                             {"undoName", history_.undoName()}, {"redoName", history_.redoName()}}},
                {"fitted", document_.fittedFields()},
                {"dof", dofHint(document_.checked(), document_.valuesAt(frame), frame)},
                {"cache", engine_->readyFrames()},
                {"cacheKey", engine_->cacheKey()},
                {"aheadWorkers", engine_->aheadWorkers()},
                {"hidden", hiddenFields()},
                {"warnings", warnings()}};
}

json StudioSession::controlsListing() const {
    const std::vector<vshot::RegisteredControl>& controls = engine_->controls();
    // listControls() takes the definitions as a list of their own, in the same order as the
    // controls.
    std::vector<PF_ParamDef> defs;
    for (const vshot::RegisteredControl& c : controls) defs.push_back(c.def);
    json listed = vshot::controlsJson(vshot::listControls(controls, defs, hidden_, vshot::controlFieldNames()));
    for (json& c : listed) {
        // The end of a group gets no description and is not looked up; an empty description is
        // sent as null.
        const std::string text = c["kind"] == "groupEnd" ? "" : controlDescription(c["index"].get<int>());
        c["description"] = text.empty() ? json(nullptr) : json(text);
    }
    return listed;
}

json StudioSession::fullState() const {
    const vshot::CompositionModel& c = document_.checked();
    const int frame = viewedFrame();
    // Starts from the answer an edit gives and adds what such an answer leaves out: composition
    // size, control listing, footage layers and view settings.
    json s = stateOfFrame(0);
    s["composition"] = {{"file", fs::path(document_.savePath()).filename().string()},
                        {"width", c.width},
                        {"height", c.height},
                        {"frameRate", c.frameRate},
                        {"frameCount", document_.frameCount()}};
    s["controls"] = controlsListing();
    s["layers"] = document_.footageLayerNames();
    s["view"] = {{"frame", frame}, {"resolution", resolution_},
                 {"background", background_.empty() ? json(nullptr) : json(background_)}};
    // May be null while no frame is there yet; the page then gets generation 0 and a null
    // lastFrame.
    const std::shared_ptr<const PreviewFrame> last = engine_->latestFrame();
    s["generation"] = last ? last->generation : 0;
    s["lastFrame"] = last ? frameJson(*last) : json(nullptr);
    s["frame"] = frame;
    return s;
}

// ---- requests ----
int StudioSession::indexOfField(const std::string& field) const {
    // The position in this list is the control's index for the engine and in hidden_. Empty names
    // belong to controls without a field and are passed over, so an empty request matches none of
    // them.
    const std::vector<std::string>& fields = vshot::controlFieldNames();
    for (size_t i = 0; i < fields.size(); ++i)
        if (!fields[i].empty() && fields[i] == field) return int(i);
    // Close names are joined into one question, as in: the effect has no control "glwo"; did you
    // mean glow, glowSize?
    const std::vector<std::string> close = vshot::closeFieldNames(field, fields);
    std::string hint;
    for (const std::string& n : close) hint += (hint.empty() ? "; did you mean " : ", ") + n;
    throw RequestRefused(400, "the effect has no control \"" + field + "\"" + (hint.empty() ? "" : hint + "?"));
}

// Turns the page's text into the JSON value for the document. It asks the document for its layer
// names, so mutex_ must be held.
OJson StudioSession::fileValue(const std::string& field, const std::string& text) const {
    const vshot::ParamCatalog& catalog = vshot::paramCatalog();
    const vshot::ParamInfo* info = vshot::findParam(catalog, field);
    if (!info) throw RequestRefused(400, field + " carries no value");
    if (info->kind == vshot::ParamKind::Layer) {
        // Empty text means no layer, which is null in the document. Any other text must equal the
        // name of a footage layer, and the refusal lists the names there are.
        if (text.empty()) return nullptr;
        const std::vector<std::string> names = document_.footageLayerNames();
        if (std::find(names.begin(), names.end(), text) == names.end()) {
            std::string list;
            for (const std::string& n : names) list += (list.empty() ? "\"" : ", \"") + n + "\"";
            throw RequestRefused(400, field + ": no footage layer is named \"" + text + "\"; footage layers: " + list);
        }
        return text;
    }
    try {
        // The text is read by the control's own rules and then written as JSON, so the document
        // gets a typed value and not what was typed.
        return vshot::controlValueJson(*info, vshot::readControlValue(*info, text));
    } catch (const vshot::ValueRefused& r) {
        throw RequestRefused(400, info->name + " " + vshot::typedWords(*info, r));
    }
}

// The engine's view is the one place that holds the current frame; edits of values and keys apply
// at it.
int StudioSession::viewedFrame() const { return engine_->view().frame; }

json StudioSession::changed(int index) {
    // The update comes first because the answer reads the engine's cache state and hidden_, which
    // should belong to the new composition.
    const uint64_t request = engine_->update(document_.checkedShared(), index, hidden_);
    return stateOfFrame(request);
}

json StudioSession::setValue(const json& body) {
    const std::string field = body["field"];
    std::lock_guard<std::mutex> lock(mutex_);
    const int index = indexOfField(field);
    const OJson value = fileValue(field, body["value"]);
    stepName_ = labelOf(field);
    // The gesture names both field and frame, as in "value glow 12", so the same control set on
    // another frame starts a new undo step.
    return edited(index, [&] { document_.setValue(field, value, viewedFrame()); },
                  "value " + field + " " + std::to_string(viewedFrame()));
}

json StudioSession::toggleKey(const json& body) {
    const std::string field = body["field"];
    std::lock_guard<std::mutex> lock(mutex_);
    const int index = indexOfField(field);
    stepName_ = labelOf(field) + " key";
    // No gesture is given, so two quick toggles stay two undo steps.
    return edited(index, [&] { document_.toggleKey(field, viewedFrame()); });
}

json StudioSession::setKeyMovement(const json& body) {
    const std::string field = body["field"];
    std::lock_guard<std::mutex> lock(mutex_);
    const int index = indexOfField(field);
    stepName_ = labelOf(field) + " ease";
    return edited(index, [&] { document_.setKeyMovement(field, viewedFrame(), body["movement"]); });
}

json StudioSession::reset(const json& body) {
    const std::string field = body["field"];
    std::lock_guard<std::mutex> lock(mutex_);
    const int index = indexOfField(field);
    stepName_ = "reset " + labelOf(field);
    return edited(index, [&] { document_.reset(field); });
}

json StudioSession::setLayerProperty(const json& body) {
    const std::string layer = body["layer"], property = body["property"];
    // Read before the lock, as it needs nothing from the document; a bad number is refused without
    // waiting for another edit.
    const std::vector<double> value = numbersIn(body["value"], layer + " " + property);
    std::lock_guard<std::mutex> lock(mutex_);
    stepName_ = layer + " " + property;
    // Layer, property and frame together make the gesture, so dragging one property is undone at
    // once while a change to another property is its own step.
    return edited(0, [&] { document_.setLayerProperty(layer, property, value, viewedFrame()); },
                  "layer " + layer + " " + property + " " + std::to_string(viewedFrame()));
}

json StudioSession::toggleLayerKey(const json& body) {
    const std::string layer = body["layer"], property = body["property"];
    std::lock_guard<std::mutex> lock(mutex_);
    stepName_ = layer + " " + property + " key";
    return edited(0, [&] { document_.toggleLayerKey(layer, property, viewedFrame()); });
}

json StudioSession::setLayerKeyMovement(const json& body) {
    const std::string layer = body["layer"], property = body["property"], movement = body["movement"];
    std::lock_guard<std::mutex> lock(mutex_);
    stepName_ = layer + " " + property + " ease";
    return edited(0, [&] { document_.setLayerKeyMovement(layer, property, viewedFrame(), movement); });
}

json StudioSession::setLayerMember(const json& body) {
    const std::string layer = body["layer"], member = body["member"];
    // A null value and an empty text mean the same here.
    const std::string text = body["value"].is_null() ? "" : body["value"].get<std::string>();
    // The value goes on as text unless the member is one of the three converted below.
    OJson value = text;
    if (member == "visible") {
        if (text != "true" && text != "false") throw RequestRefused(400, layer + " visible: true or false");
        value = text == "true";
    } else if (member == "inPoint" || member == "outPoint") {
        // Empty text clears the point by setting null. at(0) exists because numbersIn() either
        // returns a number or throws.
        value = text.empty() ? OJson(nullptr) : numberJson(numbersIn(text, layer + " " + member).at(0));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    stepName_ = layer + " " + member;
    return edited(0, [&] { document_.setLayerMember(layer, member, value); });
}

json StudioSession::moveLayer(const json& body) {
    const std::string layer = body["layer"];
    // Only the sign counts, so a layer moves one place per request: -5 becomes -1, and 0 counts as
    // 1.
    const int step = body["step"].get<int>() < 0 ? -1 : 1;
    std::lock_guard<std::mutex> lock(mutex_);
    stepName_ = "move " + layer;
    return edited(0, [&] { document_.moveLayer(layer, step); });
}

json StudioSession::addFootage(const json& body) {
    const std::string name = body["name"];
    std::lock_guard<std::mutex> lock(mutex_);
    // The name must equal an entry of a fresh listing, so a path the page made up is refused
    // before the document sees it.
    const std::vector<std::string> listed = listFootage(document_.folder());
    if (std::find(listed.begin(), listed.end(), name) == listed.end())
        throw RequestRefused(404, "\"" + name + "\" is not a footage file of the composition's folder listing");
    stepName_ = "add " + name;
    return edited(0, [&] { document_.addFootage(name); });
}

// ---- the layer stack and keys in time ----
// The control's name, and its group's before a bare axis ("Camera Position Z").
std::string StudioSession::labelOf(const std::string& field) {
    // Walks the controls in order and keeps the open groups as a stack, so that back() is the
    // innermost group around the control. A name of one character takes that group's name in
    // front.
    std::vector<std::string> groups;
    for (const vx::Control& c : vx::kControls) {
        if (c.kind == vx::ControlKind::GroupStart) groups.push_back(c.name);
        else if (c.kind == vx::ControlKind::GroupEnd && !groups.empty()) groups.pop_back();
        else if (field == c.field.name) {
            const std::string name = c.name;
            return name.size() == 1 && !groups.empty() ? groups.back() + " " + name : name;
        }
    }
    // A field that no control carries serves as its own label.
    return field;
}

json StudioSession::addLayer(const json& body) {
    const std::string kind = body["kind"];
    std::lock_guard<std::mutex> lock(mutex_);
    std::string name;
    // Runs inside edited(), so an unknown kind throws before the document has changed and no undo
    // step is left behind.
    const auto add = [&] {
        if (kind == "camera") name = document_.addCamera(viewedFrame());
        else if (kind == "light") name = document_.addLight(body.value("lightType", std::string("point")));
        else if (kind == "solid") name = document_.addSolid(body.value("color", std::string("#808080")));
        else throw RequestRefused(400, "layer kind \"" + kind + "\": add a camera, light or solid (footage: /api/footage/add)");
    };
    stepName_ = "add " + kind;
    json s = edited(0, add);
    // The lambda fills in the name while edited() runs, so it can only be read afterwards.
    s["added"] = name;
    return s;
}

// The edit runs with mutex_ held and must not call a method that locks it, since a std::mutex
// cannot be taken twice by one thread.
json StudioSession::layerEdit(const std::string& step, const std::function<void()>& edit) {
    std::lock_guard<std::mutex> lock(mutex_);
    stepName_ = step;
    return edited(0, edit);
}

std::vector<Document::KeyPlace> StudioSession::keyPlaces(const json& keys) {
    std::vector<Document::KeyPlace> out;
    // Frames are read as doubles, so a key that lies between two whole frames can be named.
    for (const json& k : keys) out.push_back({k["layer"], k["member"], k["frame"].get<double>()});
    // Refused here so that moving, deleting, easing or copying nothing leaves neither an undo step
    // nor an emptied clipboard.
    if (out.empty()) throw RequestRefused(400, "no keys are named; choose keys first");
    return out;
}

// "move" with 1 gives "move key", with 3 "move 3 keys".
std::string StudioSession::keysWord(const std::string& verb, size_t n) {
    return verb + (n == 1 ? std::string(" key") : " " + std::to_string(n) + " keys");
}

// Shared by moving, deleting and easing keys. The places are read before the lock, and edit is
// called before this returns, so its lambda may capture the caller's locals by reference.
json StudioSession::keyEdit(const std::string& verb, const json& body, const std::function<void(const std::vector<Document::KeyPlace>&)>& edit) {
    const std::vector<Document::KeyPlace> places = keyPlaces(body["keys"]);
    std::lock_guard<std::mutex> lock(mutex_);
    stepName_ = keysWord(verb, places.size());
    return edited(kObjectTypeIndex, [&] { edit(places); });
}

json StudioSession::filesJson() const {
    json files = listingJson(listFolder(document_.folder()));
    // Bundled presets follow the composition folder's files under their prefix. Names with a
    // slash, which lie in subfolders, are left out.
    if (!presetFolder_.empty())
        for (const ListedFile& f : listFolder(presetFolder_))
            if (f.kind == "preset" && f.name.find('/') == std::string::npos)
                files.push_back({{"name", kBundledPrefix + f.name}, {"kind", "preset"}});
    return json{{"files", files}, {"footage", listFootage(document_.folder())}};
}

json StudioSession::setView(const json& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Changes are gathered in copies (next, res and bg) and stored at the end, so a request
    // refused halfway leaves the view as it was. Members the request does not name keep their
    // values.
    ViewSettings next = engine_->view();
    if (body.contains("frame")) {
        // Read as long long and compared before it is narrowed to int, so a huge number cannot
        // wrap into the range. With 100 frames, 0 to 99 pass.
        const long long f = body["frame"].get<long long>();
        if (f < 0 || f >= document_.frameCount())
            throw RequestRefused(400, "frame " + std::to_string(f) + " is outside the composition's frames 0 to " +
                                          std::to_string(document_.frameCount() - 1));
        next.frame = int(f);
    }
    std::string res = resolution_;
    if (body.contains("resolution")) {
        res = body["resolution"];
        next.downsample = downsampleNamed(res);
        if (!next.downsample)
            throw RequestRefused(400, "resolution \"" + res + "\": use full, half, third or quarter");
    }
    std::string bg = background_;
    if (body.contains("background")) {
        // Null or an empty text turns flattening off; any other text must be a colour the parser
        // knows.
        bg = body["background"].is_null() ? "" : body["background"].get<std::string>();
        next.flatten = !bg.empty();
        if (next.flatten) {
            const std::optional<vmedia::Rgb> rgb = vshot::parseColor(bg);
            if (!rgb) throw RequestRefused(400, "background \"" + bg + "\": expected " + vshot::colorForms());
            next.background = *rgb;
        }
    }
    if (body.contains("playing")) next.playing = body["playing"].get<bool>();
    std::shared_ptr<const PreviewFrame> shown;
    // The engine takes the view before the answer is built, because stateOfFrame() reads the
    // viewed frame from it. shown may come back set when the frame is at hand.
    const uint64_t request = engine_->setView(next, hidden_, &shown);
    resolution_ = res;
    background_ = bg;
    json s = stateOfFrame(request);
    // The page may hold the frame's bytes already and need not wait for its event.
    if (shown) s["shown"] = frameJson(*shown);
    return s;
}

json StudioSession::save(const json& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    Document::Saved saved;
    try {
        // Without "anyway" the document may refuse to save; the page gets 409 and can ask again
        // with it set.
        saved = document_.save(body.value("anyway", false));
    } catch (const SaveRefused& e) {
        throw RequestRefused(409, e.what());
    }
    // The file is the studio's own again, so a later change by another program is news and gets
    // published, even if one was announced before.
    announced_ = Document::DiskChange::None;
    return json{{"file", fs::path(document_.savePath()).filename().string()},
                {"kept", saved.keptCopy.empty() ? json(nullptr) : json(saved.keptCopy)},
                {"freshLayout", saved.freshLayout}};
}

// Another program's version of the file replaces the page's; the page's
// can be undone back to.
json StudioSession::reload() {
    std::lock_guard<std::mutex> lock(mutex_);
    OJson before = document_.snapshot();
    try {
        document_.reload();
    } catch (const SaveRefused& e) {
        throw RequestRefused(409, e.what());
    }
    announced_ = Document::DiskChange::None;
    // Recorded only after the reload went through, so a refused one adds no step. It is done here
    // and not in edited(), which handles another kind of refusal.
    history_.edited(std::move(before), "reload");
    lastGesture_.clear();
    ViewSettings view = engine_->view();
    // Must come before changed(), which describes the viewed frame: at frame 90 with a new length
    // of 60, the view moves to 59.
    if (view.frame >= document_.frameCount()) {  // the other version is shorter
        view.frame = document_.frameCount() - 1;
        engine_->setView(view, hidden_);
    }
    return changed(kObjectTypeIndex);
}

// Tells the page when the file on disk stops (or starts again) being what
// the studio read or wrote; read again only when its status changes.
void StudioSession::watchDisk() {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string stamp = fileStamp(document_.savePath());
    if (stamp == diskStamp_) return;
    // Kept before the file is read, so an unreadable file is not tried again each second but only
    // once its stamp changes.
    diskStamp_ = stamp;
    Document::DiskChange change = Document::DiskChange::Changed;
    try {
        change = document_.diskChange();
    } catch (const SaveRefused&) {  // unreadable: not what the studio wrote
    }
    // Two outside writes in a row give the same verdict and so a single event.
    if (change == announced_) return;
    announced_ = change;
    // Runs with mutex_ held, so the callback must not call a session method that locks it.
    publish_("disk", json{{"change", diskChangeName(change)},
                         {"file", fs::path(document_.savePath()).filename().string()}}.dump());
}

// The listed file's path, or 404.
std::string StudioSession::listedPreset(const std::string& name) const {
    // The prefix counts only when there is a preset folder; without one, the whole name is looked
    // up in the composition's folder. The caller holds mutex_.
    const bool bundled = startsWith(name, kBundledPrefix) && !presetFolder_.empty();
    const std::string folder = bundled ? presetFolder_ : document_.folder();
    const std::string inFolder = bundled ? name.substr(std::string(kBundledPrefix).size()) : name;
    for (const ListedFile& f : listFolder(folder)) {
        if (f.name != inFolder) continue;
        if (f.kind != "preset") throw RequestRefused(400, "\"" + name + "\" is a " + f.kind + " file, not a preset");
        // The path is built from the listing's entry, after an exact match of the name.
        return (fs::path(folder) / f.name).string();
    }
    throw RequestRefused(404, "\"" + name + "\" is not a file of the composition's folder listing");
}

json StudioSession::loadPreset(const json& body) {
    const std::string name = body["name"];
    std::lock_guard<std::mutex> lock(mutex_);
    OJson block;
    try {
        // Read and parsed before edited() is entered, so a file that is not valid JSON is answered
        // with 400 and leaves no undo step.
        block = vshot::parseOrderedJsonText(readSmallFile(listedPreset(name)), name, "a preset");
    } catch (const vshot::CompositionError& e) {
        throw RequestRefused(400, e.what());
    }
    stepName_ = "preset " + name;
    return edited(kObjectTypeIndex, [&] { document_.applyPreset(block, name, viewedFrame()); });
}

json StudioSession::savePreset(const json& body) {
    std::string name = body["name"];
    if (!presetNameAllowed(name))
        throw RequestRefused(400, "preset name \"" + name + "\": use letters, digits, space, _ - and ., up to 64, starting with a letter or digit");
    // "soft" becomes "soft.json" and "soft.v2" becomes "soft.v2.json", as any other ending counts
    // as part of the name.
    if (fs::path(name).extension() != ".json") name += ".json";
    std::lock_guard<std::mutex> lock(mutex_);
    // Only a preset the listing shows is replaced: a file it leaves out (too
    // big, a link, unreadable) is as much not a preset as one it calls other.
    const fs::path target = fs::path(document_.folder()) / name;
    std::error_code ec;
    // symlink_status looks at the link itself, so a link to a missing file still counts as
    // existing; following it would make the name look free.
    if (fs::exists(fs::symlink_status(target, ec))) {
        const std::vector<ListedFile> listed = listFolder(document_.folder());
        const auto it = std::find_if(listed.begin(), listed.end(), [&](const ListedFile& f) { return f.name == name; });
        if (it == listed.end())
            throw RequestRefused(409, "\"" + name + "\" exists and is not a preset of the folder's listing; choose another preset name");
        if (it->kind != "preset")
            throw RequestRefused(409, "\"" + name + "\" is a " + it->kind + " file; choose another preset name");
    }
    const std::string text = document_.presetBlock(body.value("keys", false)).dump(2) + "\n";
    vmedia::writeFileAtomically(target.string(),
                              std::vector<uint8_t>(text.begin(), text.end()));
    return json{{"file", name}, {"files", filesJson()["files"]}};
}

json StudioSession::startShot(const json& body) {
    ShotForm r;
    r.frames = body.value("frames", std::string());
    r.output = body["output"];
    r.jobs = body.value("jobs", 1);
    if (body.contains("crf")) r.crf = body["crf"].get<int>();
    if (body.contains("pngCompression")) r.pngCompression = body["pngCompression"].get<int>();
    r.preset = body.value("preset", std::string());
    // r.crf by itself asks whether a value was sent, not whether it is nonzero, so 0 is kept as a
    // real choice and an absent value skips the check. PNG compression works the same way.
    if (r.crf && (*r.crf < 0 || *r.crf > 51)) throw RequestRefused(400, "CRF " + std::to_string(*r.crf) + ": use 0 (best) to 51");
    if (r.pngCompression && (*r.pngCompression < 0 || *r.pngCompression > 9))
        throw RequestRefused(400, "PNG compression " + std::to_string(*r.pngCompression) + ": use 0 (none) to 9 (smallest)");
    std::lock_guard<std::mutex> lock(mutex_);
    const int count = document_.frameCount();
    std::vector<int> frames = vshot::allFrames(count);
    if (!r.frames.empty()) {
        // Parsing refuses a bad range early and gives the number of frames; the job gets that
        // count, and the range as text in r.
        const vshot::FrameRangeResult range = vshot::parseFrameRange(r.frames, count, 0, "Frames");
        if (!range.error.empty()) throw RequestRefused(400, range.error);
        frames = range.frames;
    }
    if (const std::string refusal = outputPatternRefusal(r.output); !refusal.empty()) throw RequestRefused(400, refusal);
    if (const std::string refusal = outputFolderRefusal(document_.folder(), r.output); !refusal.empty())
        throw RequestRefused(400, refusal);
    // ShotError is caught first so that it answers 500 even if it is a runtime_error as well;
    // other runtime errors answer 409.
    try {
        // The job gets the document's text, taken under the lock, and not just the name of the
        // saved file.
        shot_->start(document_.folder(), fs::path(document_.savePath()).filename().string(), document_.text(),
                    int(frames.size()), r);
    } catch (const vshot::ShotError& e) {
        throw RequestRefused(500, e.what());
    } catch (const std::runtime_error& e) {
        throw RequestRefused(409, e.what());
    }
    return shot_->status();
}


// The listeners capture publish by value, since publish_ is set only further down and the engine
// exists before that.
StudioSession::StudioSession(Document opened, const ServerSetup& setup, Publish publish)
    : document_(std::move(opened)), history_(kUndoDepth, kUndoBytes) {
    PreviewListener listener;
    listener.frame = [publish](const PreviewFrame& f) { publish("frame", frameJson(f).dump()); };
    listener.failure = [publish](const PreviewFailure& f) {
        publish("failure", json{{"request", f.request}, {"frame", f.frame}, {"message", f.message}}.dump());
    };
    presetFolder_ = setup.presetFolder;
    pictures_ = {setup.executable, setup.pluginPath, setup.examplePicture};
    listener.cache = [publish](const std::string& ready, const std::string& key) {
        publish("cache", json{{"ready", ready}, {"key", key}}.dump());
    };
    // A negative count asks for the default; 0 is passed on as it is.
    const int workers = setup.aheadWorkers < 0 ? defaultAheadWorkers() : setup.aheadWorkers;
    engine_ = std::make_unique<PreviewEngine>(
        setup.pluginPath, document_.checkedShared(), listener,
        AheadWorkers{{setup.executable, "--plugin", setup.pluginPath, "frame-worker"}, workers});
    engine_->setView(ViewSettings{}, hidden_);
    shot_ = std::make_unique<ShotJob>(setup.executable, setup.pluginPath,
                                       [publish](const json& status) { publish("shot", status.dump()); });
    publish_ = publish;
    // Taken before the watch starts, so its first round does not mistake the file's present state
    // for a change.
    diskStamp_ = fileStamp(document_.savePath());
    // Started last, because watchDisk() uses the document, publish_ and diskStamp_, which must all
    // be set by then.
    diskWatch_ = std::make_unique<PeriodicTask>(std::chrono::seconds(1), [this] { watchDisk(); });
}

StudioSession::~StudioSession() {
    // Taken down in the reverse order of the constructor, beginning with the watch, which calls
    // back into this object.
    diskWatch_.reset();
    shot_.reset();    // cancels a shot and waits for it
    engine_.reset();  // interrupts the preview and unloads the plug-in
}

json StudioSession::state() {
    // One lock spans the whole answer, so its values, layers and file listing belong to the same
    // moment.
    std::lock_guard<std::mutex> lock(mutex_);
    json state = fullState();
    const json files = filesJson();
    state["files"] = files["files"];
    state["footage"] = files["footage"];
    state["shot"] = shot_->status();
    // A page opened after the "disk" event was sent still learns of the change here.
    state["disk"] = diskChangeName(announced_);
    return state;
}

json StudioSession::undo() { return stepHistory(true); }
json StudioSession::redo() { return stepHistory(false); }
json StudioSession::duplicateLayer(const json& body) {
    const std::string layer = body["layer"];
    return layerEdit("duplicate " + layer, [&] { document_.duplicateLayer(layer); });
}
json StudioSession::renameLayer(const json& body) {
    const std::string layer = body["layer"], name = body["name"];
    return layerEdit("rename " + layer, [&] { document_.renameLayer(layer, name); });
}
json StudioSession::deleteLayer(const json& body) {
    const std::string layer = body["layer"];
    return layerEdit("delete " + layer, [&] { document_.deleteLayer(layer); });
}
json StudioSession::moveKeys(const json& body) {
    const double by = body["by"].get<double>();
    return keyEdit("move", body, [&](const auto& keys) { document_.moveKeys(keys, by); });
}
json StudioSession::deleteKeys(const json& body) {
    // viewedFrame() is called within the lambda, which keyEdit() runs under the lock, so the frame
    // cannot change in between.
    return keyEdit("delete", body, [&](const auto& keys) { document_.deleteKeys(keys, viewedFrame()); });
}
json StudioSession::easeKeys(const json& body) {
    const std::string movement = body["movement"];
    return keyEdit("ease", body, [&](const auto& keys) { document_.setKeysMovement(keys, movement); });
}
json StudioSession::copyKeys(const json& body) {
    const std::vector<Document::KeyPlace> places = keyPlaces(body["keys"]);
    std::lock_guard<std::mutex> lock(mutex_);
    try {
        // Copying leaves the document as it is, so it goes past edited() and adds no undo step. If
        // it is refused, the clipboard keeps its earlier keys.
        clipboard_ = document_.copyKeys(places);
    } catch (const EditRefused& e) {
        throw EditRefused(inPageWords(e.what()));
    }
    return json{{"copied", clipboard_.size()}};
}
json StudioSession::curve(const json& body) {
    const std::string layer = body["layer"], member = body["member"];
    const int component = body.value("component", 0);
    std::lock_guard<std::mutex> lock(mutex_);
    Document& d = document_;
    try {
        // Reads only: the curve's values and its keys come from one lock, so they fit together.
        // Component 0 is taken when the page names none.
        return json{{"values", d.curveOf(layer, member, component)}, {"keys", toJson(d.keysOf(layer, member))}};
    } catch (const EditRefused& e) {
        throw EditRefused(inPageWords(e.what()));
    }
}

std::vector<uint8_t> StudioSession::presetPicture(const std::string& name) {
    std::string path;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Looking up the name needs the lock because it asks the document for its folder.
        path = listedPreset(name);
    }
    // Rendered by a process of its own, outside the lock: edits go on meanwhile.
    return studio::presetPicture(pictures_, path);
}

json StudioSession::pasteKeys() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The clipboard is kept after a paste, so the same keys can be pasted again at another frame.
    stepName_ = keysWord("paste", clipboard_.size());
    return edited(kObjectTypeIndex, [&] { document_.pasteKeys(clipboard_, viewedFrame()); });
}
json StudioSession::files() {
    std::lock_guard<std::mutex> lock(mutex_);
    return filesJson();
}

json StudioSession::cancelShot() {
    // Goes without mutex_, so cancelling does not wait for an edit. shot_ is set in the
    // constructor and stays until the destructor.
    shot_->cancel();
    return shot_->status();
}

std::shared_ptr<const PreviewFrame> StudioSession::frame(uint64_t generation) const {
    // Fetching a picture does not take mutex_ and so is not held up by an edit. The shared pointer
    // keeps the frame alive for the caller even if the engine lets go of it.
    return engine_->frame(generation);
}

std::shared_ptr<const std::vector<uint8_t>> StudioSession::cachedFrame(const std::string& key, int frame) const {
    return engine_->cachedBytes(key, frame);
}

}  // namespace studio
