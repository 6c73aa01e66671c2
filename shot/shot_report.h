// What the user sees of a shot: a status line on stderr (frames done of all,
// each frame's own progress, frames a second, time left), the files written on
// stdout, failures on stderr; and the tally that decides the exit status.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shot/shot_plan.h"

namespace vshot {

// Whole seconds as a user reads them: "45 s", "3 min 20 s", "2 h 5 min".
std::string durationText(double seconds);

class ShotReport : public FrameEvents {
public:
    // `showProgress`: draw the status line; `terminal`: redraw it in place.
    ShotReport(int total, bool showProgress, bool terminal, std::FILE* out = stdout, std::FILE* err = stderr);

    void started(int frame) override;
    void progress(int frame, long current, long total) override;
    void written(int frame, const std::string& path) override;
    void failed(int frame, const std::string& message) override;
    void interrupted(int frame) override;
    void renderedElsewhere(int frame) override;
    void unusable(const std::string& message) override;
    // A frame no renderer took up (all of them failed to start or ended early).
    void missed(int frame);

    // Redraws the status line if it is due (time left changes without events).
    void tick();
    // Clears the status line and prints the failures' summary.
    void finish(bool wasInterrupted);

    bool finished(int frame) const { return done_.count(frame) != 0; }

    // Frames that are parts of one file (a video): each written frame goes to
    // `take` instead of being listed, and the first failure stops the shot.
    void collectFrames(std::function<void(int frame, const std::string& path)> take,
                       std::function<std::string()> status = nullptr) {
        take_ = std::move(take);
        status_ = std::move(status);
    }
    // No more frames should be started (a frame of a video failed).
    bool stopping() const { return take_ && !failures_.empty(); }
    int writtenCount() const { return written_; }
    const std::vector<std::pair<int, std::string>>& failures() const { return failures_; }
    bool anyUnusable() const { return !unusable_.empty(); }

private:
    using Clock = std::chrono::steady_clock;
    void draw(bool force);
    void clearLine();

    int total_;
    bool show_, terminal_;
    std::FILE* out_;
    std::FILE* err_;
    Clock::time_point start_ = Clock::now(), lastDraw_{};
    int written_ = 0;
    int elsewhere_ = 0;
    std::set<int> done_;
    std::map<int, double> running_;  // frame -> fraction done
    std::vector<std::pair<int, std::string>> failures_;
    std::set<std::string> unusable_;
    bool lineShown_ = false;
    std::function<void(int, const std::string&)> take_;
    std::function<std::string()> status_;  // appended to the status line
};

}  // namespace vshot
