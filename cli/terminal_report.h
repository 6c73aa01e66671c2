// What the user sees of a shot: a status line on stderr (frames done of all,
// each frame's own progress, frames a second, time left), the files written on
// stdout, warnings and failures on stderr.
#pragma once

#include <chrono>
#include <cstdio>

#include "shot/shot_events.h"

namespace vcli {

class TerminalReport : public vshot::ShotEvents {
public:
    // `showProgress`: draw the status line; `terminal`: redraw it in place.
    TerminalReport(bool showProgress, bool terminal, std::FILE* out = stdout, std::FILE* err = stderr);

    void warning(const std::string& line) override;
    void notice(const std::string& line) override;
    void progressed(const vshot::ShotProgress& progress, bool frameEnded) override;
    void frameWritten(int frame, const std::string& path) override;
    void frameFailed(int frame, const std::string& message) override;
    void unusable(const std::string& message) override;
    void videoWritten(const std::string& path, long long frames) override;
    void finished(const vshot::ShotSummary& summary) override;

private:
    using Clock = std::chrono::steady_clock;
    void clearLine();
    void say(const std::string& line);  // "voxtera: LINE" on stderr, below the status line

    bool show_, terminal_;
    std::FILE* out_;
    std::FILE* err_;
    Clock::time_point lastDraw_{};
    bool lineShown_ = false;
};

}  // namespace vcli
