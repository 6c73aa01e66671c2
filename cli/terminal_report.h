// What the user sees of a shot: a status line on stderr (frames done of all,
// each frame's own progress, frames a second, time left), the files written on
// stdout, warnings and failures on stderr.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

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

// A picture's one frame, told as a still always was: "wrote OUT (W x H)" on
// stdout (nothing for "-", whose PNG is all stdout holds), the plug-in's own
// progress as "rendering  40%", no closing lines; "interrupted; OUT not written".
struct StillOutput {
    std::string output;
    int width = 0, height = 0;  // of the frame written
};

class StillReport : public vshot::ShotEvents {
public:
    // `still` is read as the frame is written (its size is known once the picture is read).
    StillReport(const StillOutput& still, bool showProgress, std::FILE* out = stdout, std::FILE* err = stderr);

    void warning(const std::string& line) override;
    void notice(const std::string& line) override;
    void progressed(const vshot::ShotProgress& progress, bool frameEnded) override;
    void frameWritten(int frame, const std::string& path) override;
    void frameFailed(int frame, const std::string& message) override;
    void unusable(const std::string& message) override;
    void videoWritten(const std::string& path, long long frames) override;
    void finished(const vshot::ShotSummary& summary) override;

private:
    void endProgress();
    void say(const std::string& line);
    void wrote();

    const StillOutput& still_;
    bool show_;
    std::FILE* out_;
    std::FILE* err_;
    long shown_ = -1;  // the percentage on the line now; -1: none shown
    bool written_ = false, failed_ = false, interrupted_ = false;
};

}  // namespace vcli
