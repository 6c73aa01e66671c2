// One studio session: the composition being edited, what the page looks at, the
// preview engine and the shot job, and what each of the page's requests does.
// Requests are JSON objects already checked for their members' names and types;
// a refusal is thrown as RequestRefused with the HTTP status to answer.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "studio/document.h"
#include "studio/edit_history.h"
#include "studio/periodic_task.h"
#include "studio/preset_pictures.h"
#include "studio/preview_engine.h"
#include "studio/shot_job.h"

namespace studio {

struct ServerSetup {
    std::string pluginPath;
    std::string executable;  // `voxtera` itself, for shot renders
    std::string presetFolder;  // the bundled or installed presets; "" none
    std::string examplePicture;  // what the presets' pictures show
    int aheadWorkers = -1;  // processes rendering frames ahead; -1 one fewer than the cores, 0 none
};

// Where the session's news goes: (event name, one line of JSON).
using Publish = std::function<void(const std::string& event, const std::string& data)>;

nlohmann::json frameJson(const PreviewFrame& frame);

class StudioSession {
public:
    // Loads the plug-in; throws vshot::ShotInputError or vshot::ShotError when it cannot.
    StudioSession(Document document, const ServerSetup& setup, Publish publish);
    ~StudioSession();  // cancels a running shot, stops the preview
    StudioSession(const StudioSession&) = delete;
    StudioSession& operator=(const StudioSession&) = delete;

    nlohmann::json state();
    nlohmann::json setValue(const nlohmann::json& body);  // {field, value}
    nlohmann::json toggleKey(const nlohmann::json& body);  // {field}
    nlohmann::json setKeyMovement(const nlohmann::json& body);  // {field, movement}
    nlohmann::json reset(const nlohmann::json& body);      // {field}
    nlohmann::json undo();
    nlohmann::json redo();
    nlohmann::json setLayerProperty(const nlohmann::json& body);  // {layer, property, value: "x, y, z"}
    nlohmann::json toggleLayerKey(const nlohmann::json& body);    // {layer, property}
    nlohmann::json setLayerKeyMovement(const nlohmann::json& body);  // {layer, property, movement}
    nlohmann::json setLayerMember(const nlohmann::json& body);    // {layer, member, value}
    nlohmann::json moveLayer(const nlohmann::json& body);         // {layer, step}
    nlohmann::json addFootage(const nlohmann::json& body);        // {name}
    nlohmann::json addLayer(const nlohmann::json& body);   // {kind: camera|light|solid, lightType?, color?}
    nlohmann::json duplicateLayer(const nlohmann::json& body);  // {layer}
    nlohmann::json renameLayer(const nlohmann::json& body);     // {layer, name}
    nlohmann::json deleteLayer(const nlohmann::json& body);     // {layer}
    // Keys named as [{layer ("" the effect), member, frame}]: moved {keys, by},
    // deleted {keys}, eased {keys, movement}, copied {keys}, pasted at the time.
    nlohmann::json moveKeys(const nlohmann::json& body);
    nlohmann::json deleteKeys(const nlohmann::json& body);
    nlohmann::json easeKeys(const nlohmann::json& body);
    nlohmann::json copyKeys(const nlohmann::json& body);
    nlohmann::json pasteKeys();
    // {values: [one a frame], keys: [{frame, movement}]} of {layer, member, component?}.
    nlohmann::json curve(const nlohmann::json& body);
    nlohmann::json setView(const nlohmann::json& body);   // {frame?, resolution?, background?, playing?}
    nlohmann::json save(const nlohmann::json& body);  // {anyway?}: over another program's edit, kept as NAME~
    nlohmann::json reload();  // the file as another program left it
    nlohmann::json files();
    nlohmann::json loadPreset(const nlohmann::json& body);  // {name}
    nlohmann::json savePreset(const nlohmann::json& body);  // {name, keys?}
    // The listed preset's picture on the bundled example (rendered once, kept).
    std::vector<uint8_t> presetPicture(const std::string& name);
    nlohmann::json startShot(const nlohmann::json& body);   // {frames?, output, jobs?}
    nlohmann::json cancelShot();
    std::shared_ptr<const PreviewFrame> frame(uint64_t generation) const;
    // A frame rendered for the values and view named by `key` (a state's
    // "cacheKey"), or null once they have changed or it is not rendered yet.
    std::shared_ptr<const std::vector<uint8_t>> cachedFrame(const std::string& key, int frame) const;

private:
    using json = nlohmann::json;

    // A message of the composition's reader in the page's words: no file
    // position (the page's state is not the file yet) and the layer by name.
    std::string inPageWords(std::string text) const;
    json warnings() const;
    // Runs one edit of the document: refused, it changes nothing; done, it can
    // be undone. Values of one drag (`gesture`: the same value set again within
    // a second) are undone together.
    template <typename Edit>
    json edited(int changedIndex, Edit edit, const std::string& gesture = "");
    json stepHistory(bool back);
    // ---- answers ----
    json hiddenFields() const;
    json stateOfFrame(uint64_t request) const;
    json controlsListing() const;
    json fullState() const;
    int indexOfField(const std::string& field) const;
    OJson fileValue(const std::string& field, const std::string& text) const;
    json changed(int index);
    int viewedFrame() const;
    // ---- the layer stack and keys in time ----
    // The control's name, and its group's before a bare axis ("Camera Position Z").
    static std::string labelOf(const std::string& field);
    json layerEdit(const std::string& step, const std::function<void()>& edit);
    static std::vector<Document::KeyPlace> keyPlaces(const json& keys);
    static std::string keysWord(const std::string& verb, size_t n);
    json keyEdit(const std::string& verb, const json& body, const std::function<void(const std::vector<Document::KeyPlace>&)>& edit);
    json filesJson() const;
    // Tells the page when the file on disk stops (or starts again) being what
    // the studio read or wrote; read again only when its status changes.
    void watchDisk();
    // The listed file's path, or 404.
    std::string listedPreset(const std::string& name) const;

    std::mutex mutex_;  // the document and the view, and their order into the engine
    Document document_;
    std::string resolution_ = "full";  // the names the page gave the engine's view
    std::string background_;  // "" checkerboard
    std::vector<bool> hidden_;
    std::unique_ptr<PreviewEngine> engine_;
    std::unique_ptr<ShotJob> shot_;
    EditHistory history_;  // states without their footage: a history holds no decoder
    std::string stepName_;  // the name the next edit's step takes
    OJson clipboard_;       // keys copied
    std::string lastGesture_;
    std::chrono::steady_clock::time_point lastEdit_;
    std::string presetFolder_;
    Publish publish_;
    std::string diskStamp_;  // the file's status when last compared
    Document::DiskChange announced_ = Document::DiskChange::None;
    std::unique_ptr<PeriodicTask> diskWatch_;
    PresetPictureSetup pictures_;
};

}  // namespace studio
