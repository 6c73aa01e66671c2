#include "studio/studio_session.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "media/atomic_file.h"
#include "shot/shot_error.h"
#include "shot/frame_range.h"
#include "shot/control_fields.h"
#include "shot/param_listing.h"
#include "shot/set_values.h"
#include "shot/ineffective_settings.h"
#include "studio/control_description.h"
#include "studio/folder_listing.h"
#include "studio/request_body.h"
#include "studio/shot_job.h"

namespace studio {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

json toJson(const OJson& v) { return json::parse(v.dump()); }

}  // namespace

json frameJson(const PreviewFrame& f) {
    return json{{"generation", f.generation}, {"request", f.request}, {"frame", f.frame},
                {"milliseconds", f.milliseconds}, {"cached", f.cached}, {"width", f.width}, {"height", f.height},
                {"interrupted", f.interrupted}};
}

struct StudioSession::Impl {
    std::mutex mutex;  // the document and the view, and their order into the engine
    Document document;
    ViewSettings view;
    std::string resolution = "full";
    std::string background;  // "" checkerboard
    std::vector<bool> hidden;
    std::unique_ptr<PreviewEngine> engine;
    std::unique_ptr<ShotJob> shot;

    explicit Impl(Document d) : document(std::move(d)) {}

    // ---- answers ----
    json hiddenFields() const {
        json out = json::array();
        const std::vector<std::string>& fields = vshot::controlFieldNames();
        for (size_t i = 1; i < hidden.size() && i < fields.size(); ++i)
            if (hidden[i]) out.push_back(json{{"index", i}, {"field", fields[i].empty() ? json(nullptr) : json(fields[i])}});
        return out;
    }

    json stateOfFrame(uint64_t request) const {
        return json{{"request", request},
                    {"frame", view.frame},
                    {"values", toJson(document.valuesAt(view.frame))},
                    {"animation", toJson(document.animationAt(view.frame))},
                    {"cameras", toJson(document.camerasAndLightsAt(view.frame))},
                    {"hidden", hiddenFields()},
                    {"warnings", vshot::ineffectiveSettingsOf(document.checked())}};
    }

    json controlsListing() const {
        const std::vector<vshot::RegisteredControl>& controls = engine->controls();
        std::vector<PF_ParamDef> defs;
        for (const vshot::RegisteredControl& c : controls) defs.push_back(c.def);
        json listed = vshot::controlsJson(vshot::listControls(controls, defs, hidden, vshot::controlFieldNames()));
        for (json& c : listed) {
            const std::string text = c["kind"] == "groupEnd" ? "" : controlDescription(c["index"].get<int>());
            c["description"] = text.empty() ? json(nullptr) : json(text);
        }
        return listed;
    }

    json fullState() const {
        const vshot::CompositionFile& c = document.checked();
        json s = stateOfFrame(0);
        s["composition"] = {{"file", fs::path(document.savePath()).filename().string()},
                            {"width", c.width},
                            {"height", c.height},
                            {"frameRate", c.frameRate},
                            {"frameCount", document.frameCount()}};
        s["controls"] = controlsListing();
        s["layers"] = document.footageLayerNames();
        s["view"] = {{"frame", view.frame}, {"resolution", resolution},
                     {"background", background.empty() ? json(nullptr) : json(background)}};
        const std::shared_ptr<const PreviewFrame> last = engine->latestFrame();
        s["generation"] = last ? last->generation : 0;
        s["lastFrame"] = last ? frameJson(*last) : json(nullptr);
        s["frame"] = view.frame;
        return s;
    }

    // ---- requests ----
    int indexOfField(const std::string& field) const {
        const std::vector<std::string>& fields = vshot::controlFieldNames();
        for (size_t i = 0; i < fields.size(); ++i)
            if (!fields[i].empty() && fields[i] == field) return int(i);
        // The command line's own message, with the names close to it.
        vshot::parseSetArgument(field + "=", fields);
        return 0;
    }

    OJson fileValue(const std::string& field, int index, const std::string& text) const {
        const vshot::RegisteredControl& control = engine->controls().at(size_t(index));
        if (control.def.param_type == PF_Param_LAYER) {
            if (text.empty()) return nullptr;
            const std::vector<std::string> names = document.footageLayerNames();
            if (std::find(names.begin(), names.end(), text) == names.end()) {
                std::string list;
                for (const std::string& n : names) list += (list.empty() ? "\"" : ", \"") + n + "\"";
                throw RequestRefused(400, field + ": no footage layer is named \"" + text + "\"; footage layers: " + list);
            }
            return text;
        }
        vshot::SetArgument arg;
        arg.text = field + "=" + text;
        arg.key = field;
        arg.value = text;
        arg.index = index;
        const vshot::SetValue v = vshot::checkSetValue(arg, control);
        switch (v.kind) {
            case PF_Param_FIX_SLIDER: return numberJson(v.number);
            case PF_Param_POPUP: return vshot::splitChoices(control.choices).at(size_t(v.choice - 1));
            case PF_Param_CHECKBOX: return v.on;
            case PF_Param_COLOR: return OJson::array({v.color.red, v.color.green, v.color.blue});
            default: throw RequestRefused(400, field + " carries no value");
        }
    }

    json changed(int index) {
        const uint64_t request = engine->update(document.checkedShared(), index, hidden);
        return stateOfFrame(request);
    }

    json setValue(const json& body) {
        const std::string field = body["field"];
        std::lock_guard<std::mutex> lock(mutex);
        const int index = indexOfField(field);
        document.setValue(field, fileValue(field, index, body["value"]), view.frame);
        return changed(index);
    }

    json toggleKey(const json& body) {
        const std::string field = body["field"];
        std::lock_guard<std::mutex> lock(mutex);
        const int index = indexOfField(field);
        document.toggleKey(field, view.frame);
        return changed(index);
    }

    json setKeyMovement(const json& body) {
        const std::string field = body["field"];
        std::lock_guard<std::mutex> lock(mutex);
        const int index = indexOfField(field);
        document.setKeyMovement(field, view.frame, body["movement"]);
        return changed(index);
    }

    json setView(const json& body) {
        std::lock_guard<std::mutex> lock(mutex);
        ViewSettings next = view;
        if (body.contains("frame")) {
            const long long f = body["frame"].get<long long>();
            if (f < 0 || f >= document.frameCount())
                throw RequestRefused(400, "frame " + std::to_string(f) + " is outside the composition's frames 0 to " +
                                              std::to_string(document.frameCount() - 1));
            next.frame = int(f);
        }
        std::string res = resolution;
        if (body.contains("resolution")) {
            res = body["resolution"];
            next.downsample = downsampleNamed(res);
            if (!next.downsample)
                throw RequestRefused(400, "resolution \"" + res + "\": use full, half, third or quarter");
        }
        std::string bg = background;
        if (body.contains("background")) {
            bg = body["background"].is_null() ? "" : body["background"].get<std::string>();
            next.flatten = !bg.empty();
            if (next.flatten) {
                const std::optional<vmedia::Rgb> rgb = vshot::parseColor(bg);
                if (!rgb) throw RequestRefused(400, "background \"" + bg + "\": expected " + vshot::colorForms());
                next.background = *rgb;
            }
        }
        if (body.contains("playing")) next.playing = body["playing"].get<bool>();
        const uint64_t request = engine->setView(next, hidden);
        view = next;
        resolution = res;
        background = bg;
        return stateOfFrame(request);
    }

    json save() {
        std::lock_guard<std::mutex> lock(mutex);
        const std::string text = document.text();
        vmedia::writeFileAtomically(document.savePath(), std::vector<uint8_t>(text.begin(), text.end()));
        return json{{"file", fs::path(document.savePath()).filename().string()}};
    }

    ListedFile listedNamed(const std::string& name) const {
        for (const ListedFile& f : listFolder(document.folder()))
            if (f.name == name) return f;
        throw RequestRefused(404, "\"" + name + "\" is not a file of the composition's folder listing");
    }

    json loadPreset(const json& body) {
        const std::string name = body["name"];
        std::lock_guard<std::mutex> lock(mutex);
        const ListedFile f = listedNamed(name);
        if (f.kind != "preset") throw RequestRefused(400, "\"" + name + "\" is a " + f.kind + " file, not a preset");
        OJson block;
        try {
            block = OJson::parse(readSmallFile((fs::path(document.folder()) / f.name).string()), nullptr, true, true);
        } catch (const std::exception& e) {
            throw RequestRefused(400, name + ": " + e.what());
        }
        document.applyPreset(block, name);
        return changed(1);
    }

    json savePreset(const json& body) {
        std::string name = body["name"];
        if (!presetNameAllowed(name))
            throw RequestRefused(400, "preset name \"" + name + "\": use letters, digits, space, _ - and ., up to 64, starting with a letter or digit");
        if (fs::path(name).extension() != ".json") name += ".json";
        std::lock_guard<std::mutex> lock(mutex);
        // Only a preset the listing shows is replaced: a file it leaves out (too
        // big, a link, unreadable) is as much not a preset as one it calls other.
        const fs::path target = fs::path(document.folder()) / name;
        std::error_code ec;
        if (fs::exists(fs::symlink_status(target, ec))) {
            const std::vector<ListedFile> listed = listFolder(document.folder());
            const auto it = std::find_if(listed.begin(), listed.end(), [&](const ListedFile& f) { return f.name == name; });
            if (it == listed.end())
                throw RequestRefused(409, "\"" + name + "\" exists and is not a preset of the folder's listing; choose another preset name");
            if (it->kind != "preset")
                throw RequestRefused(409, "\"" + name + "\" is a " + it->kind + " file; choose another preset name");
        }
        const std::string text = document.presetBlock().dump(2) + "\n";
        vmedia::writeFileAtomically(target.string(),
                                  std::vector<uint8_t>(text.begin(), text.end()));
        return json{{"file", name}, {"files", listingJson(listFolder(document.folder()))}};
    }

    json startShot(const json& body) {
        ShotRequest r;
        r.frames = body.value("frames", std::string());
        r.output = body["output"];
        r.jobs = body.value("jobs", 1);
        std::lock_guard<std::mutex> lock(mutex);
        const int count = document.frameCount();
        std::vector<int> frames = vshot::allFrames(count);
        if (!r.frames.empty()) {
            const vshot::FrameRangeResult range = vshot::parseFrameRange(r.frames, count);
            if (!range.error.empty()) throw RequestRefused(400, range.error);
            frames = range.frames;
        }
        if (const std::string refusal = outputPatternRefusal(r.output); !refusal.empty()) throw RequestRefused(400, refusal);
        if (const std::string refusal = outputFolderRefusal(document.folder(), r.output); !refusal.empty())
            throw RequestRefused(400, refusal);
        try {
            shot->start(document.folder(), fs::path(document.savePath()).filename().string(), document.text(),
                        int(frames.size()), r);
        } catch (const vshot::ShotError& e) {
            throw RequestRefused(500, e.what());
        } catch (const std::runtime_error& e) {
            throw RequestRefused(409, e.what());
        }
        return shot->status();
    }
};

StudioSession::StudioSession(Document document, const ServerSetup& setup, Publish publish)
    : impl_(std::make_unique<Impl>(std::move(document))) {
    Impl& s = *impl_;
    PreviewListener listener;
    listener.frame = [publish](const PreviewFrame& f) { publish("frame", frameJson(f).dump()); };
    listener.failure = [publish](const PreviewFailure& f) {
        publish("failure", json{{"request", f.request}, {"frame", f.frame}, {"message", f.message}}.dump());
    };
    s.engine = std::make_unique<PreviewEngine>(setup.pluginPath, s.document.checkedShared(), listener);
    s.engine->setView(s.view, s.hidden);
    s.shot = std::make_unique<ShotJob>(setup.executable, setup.pluginPath,
                                       [publish](const json& status) { publish("shot", status.dump()); });
}

StudioSession::~StudioSession() {
    impl_->shot.reset();    // cancels a shot and waits for it
    impl_->engine.reset();  // interrupts the preview and unloads the plug-in
}

json StudioSession::state() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    json state = impl_->fullState();
    state["files"] = listingJson(listFolder(impl_->document.folder()));
    state["shot"] = impl_->shot->status();
    return state;
}

json StudioSession::setValue(const json& body) { return impl_->setValue(body); }
json StudioSession::toggleKey(const json& body) { return impl_->toggleKey(body); }
json StudioSession::setKeyMovement(const json& body) { return impl_->setKeyMovement(body); }
json StudioSession::setView(const json& body) { return impl_->setView(body); }
json StudioSession::save() { return impl_->save(); }
json StudioSession::files() { return listingJson(listFolder(impl_->document.folder())); }
json StudioSession::loadPreset(const json& body) { return impl_->loadPreset(body); }
json StudioSession::savePreset(const json& body) { return impl_->savePreset(body); }
json StudioSession::startShot(const json& body) { return impl_->startShot(body); }

json StudioSession::cancelShot() {
    impl_->shot->cancel();
    return impl_->shot->status();
}

std::shared_ptr<const PreviewFrame> StudioSession::frame(uint64_t generation) const {
    return impl_->engine->frame(generation);
}

}  // namespace studio
