// A shot rendered from the page: its request run by `voxtera render` as a child
// process, on a copy of the composition as the page holds it, so the preview's
// plug-in stays loaded and the shot gets the command line's own workers, checks
// and interrupt path. The child tells what happens as typed events on a pipe of its own.
// Cancel sends the child SIGINT: the plug-in ends the frame in progress through
// its abort path and no file is left half written.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "shot/process_owners.h"

namespace studio {

// What the page's shot form gives; the rest comes from the composition.
struct ShotForm {
    std::string frames;  // "A", "A-B", "A-BxSTEP"; "" every frame
    std::string output;  // relative to the composition's folder, "####" for the frame number
    int jobs = 1;
};

// An output pattern the page may give: a relative path inside the folder, no
// "..", no hidden or empty parts. "" when it is fine, else why not.
std::string outputPatternRefusal(const std::string& pattern);

// The output pattern's folder, links followed, must lie inside the composition's
// folder (links followed too). "" when it does, else why not.
std::string outputFolderRefusal(const std::string& folder, const std::string& pattern);

class ShotJob {
public:
    // `events` receives each change of the status (from the job's own thread).
    ShotJob(std::string executable, std::string pluginPath, std::function<void(const nlohmann::json&)> events);
    ~ShotJob();  // cancels a running shot and waits for it
    ShotJob(const ShotJob&) = delete;
    ShotJob& operator=(const ShotJob&) = delete;

    // Writes `compositionText` beside the composition (a hidden temporary file, so
    // its relative paths hold) and starts the render. Throws std::runtime_error
    // with the reason when it cannot start or one is running.
    void start(const std::string& folder, const std::string& compositionName, const std::string& compositionText,
               int frameTotal, const ShotForm& form);
    void cancel();
    nlohmann::json status() const;

private:
    class Listener;  // the child's events into the status below
    // "" when the child started, else why not.
    std::string launch(const std::string& folder, const std::string& temporary, int frameTotal,
                       const ShotForm& form);
    void watch(vshot::FileDescriptor events, vshot::FileDescriptor messages, std::string temporary);
    void publish();  // under no lock

    std::string executable_, pluginPath_;
    std::function<void(const nlohmann::json&)> events_;
    mutable std::mutex mutex_;
    std::thread watcher_;
    std::optional<vshot::ChildProcess> child_;
    std::string state_ = "idle";  // idle, running, done, failed, cancelled
    bool cancelRequested_ = false;
    int total_ = 0;
    int exitStatus_ = -1;
    std::string folder_;
    std::vector<std::string> written_;
    std::vector<std::string> messages_;
    std::string progress_;
    std::chrono::steady_clock::time_point progressShown_{};
    nlohmann::json failed_ = nlohmann::json::array();  // {frame, message} each
    nlohmann::json summary_;                           // null until the shot ends
};

}  // namespace studio
