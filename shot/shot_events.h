// What a shot tells its front end while it renders, as typed events: the
// command line shows them on a terminal (cli/terminal_report.h); another front
// end may show or pass them on. Nothing here prints.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vshot {

// Where the shot stands, with every event that moves it.
struct ShotProgress {
    int total = 0;      // frames of this run
    int finished = 0;   // written, failed or rendered by another process
    std::map<int, double> running;  // frame -> fraction done
    std::string status;  // more to show, e.g. the frames encoded into a video
    double elapsedSeconds = 0;  // since rendering began
};

struct ShotSummary {
    int total = 0;
    int written = 0;
    int renderedElsewhere = 0;  // by other processes sharing the folder
    bool interrupted = false;
    std::vector<std::pair<int, std::string>> failures;  // frame, message
    double elapsedSeconds = 0;
};

struct ShotEvents {
    virtual ~ShotEvents() = default;
    // An effect value that would do nothing (before anything renders).
    virtual void warning(const std::string& line) = 0;
    // A remark on the run: temporaries removed, frames skipped, a video not written.
    virtual void notice(const std::string& line) = 0;
    // `frameEnded`: a frame was just written or failed (worth showing at once);
    // otherwise a frame started or moved on, or the clock ticked.
    virtual void progressed(const ShotProgress& progress, bool frameEnded) = 0;
    virtual void frameWritten(int frame, const std::string& path) = 0;  // a frame file of its own
    virtual void frameFailed(int frame, const std::string& message) = 0;
    // A renderer could not start (the plug-in missing or failing its set-up); once a message.
    virtual void unusable(const std::string& message) = 0;
    virtual void videoWritten(const std::string& path, long long frames) = 0;
    virtual void finished(const ShotSummary& summary) = 0;
};

}  // namespace vshot
