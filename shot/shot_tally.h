// The tally of a shot's frames as the renderer reports them: which are done,
// which failed, when to stop; each event passed on, typed, to the front end's
// ShotEvents. It decides the exit status.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shot/shot_events.h"
#include "shot/shot_plan.h"

namespace vshot {

class ShotTally : public FrameEvents {
public:
    ShotTally(int total, ShotEvents& show);

    void started(int frame) override;
    void progress(int frame, long current, long total) override;
    void written(int frame, const std::string& path) override;
    void failed(int frame, const std::string& message) override;
    void interrupted(int frame) override;
    void renderedElsewhere(int frame) override;
    void unusable(const std::string& message) override;
    // A frame no renderer took up (all of them failed to start or ended early).
    void missed(int frame);

    // Time passes without events (the time left changes).
    void tick();
    void finish(bool wasInterrupted);

    bool finished(int frame) const { return done_.count(frame) != 0; }

    // Frames that are parts of one file (a video): each written frame goes to
    // `take` instead of being shown, and the first failure stops the shot.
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
    void show(bool frameEnded);
    double elapsed() const;

    int total_;
    ShotEvents& show_;
    Clock::time_point start_ = Clock::now();
    int written_ = 0;
    int elsewhere_ = 0;
    std::set<int> done_;
    std::map<int, double> running_;
    std::vector<std::pair<int, std::string>> failures_;
    std::set<std::string> unusable_;
    std::function<void(int, const std::string&)> take_;
    std::function<std::string()> status_;
};

}  // namespace vshot
