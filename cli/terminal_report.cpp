/*
 * Turns the events of a shot into terminal text in two styles: a status line for a whole shot,
 * redrawn in place or logged line by line, and a bare percentage for a single still. Messages and
 * progress go to the error stream, the names of written files to the output stream. Both styles
 * remember whether progress stands on the current line, and clear or end it before they print
 * anything else.
 */
#include "cli/terminal_report.h"

#include <cmath>
#include <string>

#include "shot/shot_words.h"

namespace vcli {

TerminalReport::TerminalReport(bool showProgress, bool terminal, std::FILE* out, std::FILE* err)
    : show_(showProgress), terminal_(terminal), out_(out), err_(err) {}

// Erases only what progressed drew in place: \r returns to the first column and \033[K clears to
// the end of the line. Progress in a log ends with a newline, so there is nothing to erase.
void TerminalReport::clearLine() {
    if (lineShown_ && terminal_) std::fputs("\r\033[K", err_);
    lineShown_ = false;
}

void TerminalReport::say(const std::string& line) {
    clearLine();
    std::fprintf(err_, "voxtera: %s\n", line.c_str());
    std::fflush(err_);
}

void TerminalReport::warning(const std::string& line) { say("warning: " + line); }

void TerminalReport::notice(const std::string& line) { say(line); }

void TerminalReport::progressed(const vshot::ShotProgress& p, bool frameEnded) {
    if (!show_) return;
    const Clock::time_point now = Clock::now();
    // A terminal line is redrawn often; a log gets a line per frame and a few a minute.
    const auto interval = terminal_ ? std::chrono::milliseconds(100) : std::chrono::milliseconds(10000);
    // The end of a frame is shown at once; other updates wait out the interval. Each line drawn
    // restarts it, so a frame's end also holds back the next update in between.
    if (!frameEnded && now - lastDraw_ < interval) return;
    lastDraw_ = now;

    const std::string line = vshot::progressLine(p);
    if (terminal_) {
        std::fputs(("\r\033[K" + line).c_str(), err_);
        lineShown_ = true;
    } else {
        std::fputs((line + "\n").c_str(), err_);
    }
    std::fflush(err_);
}

void TerminalReport::frameWritten(int, const std::string& path) {
    clearLine();
    if (path == "-") return;  // the PNG alone on standard output
    std::fprintf(out_, "wrote %s\n", path.c_str());
    std::fflush(out_);
}

void TerminalReport::frameFailed(int frame, const std::string& message) { say(vshot::frameFailedLine(frame, message)); }

void TerminalReport::unusable(const std::string& message) { say(message); }

void TerminalReport::videoWritten(const std::string& path, long long frames) {
    clearLine();
    std::fprintf(out_, "wrote %s (%lld frames)\n", path.c_str(), frames);
    std::fflush(out_);
}

void TerminalReport::finished(const vshot::ShotSummary& s) {
    clearLine();
    for (const std::string& line : vshot::summaryLines(s, show_)) std::fprintf(err_, "voxtera: %s\n", line.c_str());
    std::fflush(err_);
}

StillReport::StillReport(const StillOutput& still, bool showProgress, std::FILE* out, std::FILE* err)
    : still_(still), show_(showProgress), out_(out), err_(err) {}

// The percentage is printed without a newline, so one is added before other text. Going back to -1
// keeps a second call from printing an empty line.
void StillReport::endProgress() {
    if (shown_ >= 0) std::fputs("\n", err_);
    shown_ = -1;
}

void StillReport::say(const std::string& line) {
    endProgress();
    std::fprintf(err_, "voxtera: %s\n", line.c_str());
    std::fflush(err_);
}

void StillReport::warning(const std::string& line) { say("warning: " + line); }

// A video's "not written" after the frame failed or was interrupted: said already.
void StillReport::notice(const std::string& line) {
    // failed_ silences notices from frameFailed on; interrupted_ is set in finished, so it
    // silences those that come after that call.
    if (!interrupted_ && !failed_) say(line);
}

void StillReport::progressed(const vshot::ShotProgress& p, bool) {
    if (!show_ || p.running.empty()) return;
    // Rounds to the nearest whole percent: 0.406 gives floor(40.6 + 0.5) = 41. The emptiness test
    // above must come first, since begin() is dereferenced here.
    const long percent = long(std::floor(p.running.begin()->second * 100.0 + 0.5));
    // A frame's start is no step of the plug-in's: its first call is the first shown.
    if (percent == shown_ || (percent == 0 && shown_ < 0)) return;
    shown_ = percent;
    // Nothing is erased before redrawing; the padding to three places keeps the text equally long
    // from 0 to 100, so each one covers the last.
    std::fprintf(err_, "\rrendering %3ld%%", percent);
    std::fflush(err_);
}

void StillReport::wrote() {
    endProgress();
    // Set before the return for "-", or finished would report a frame sent to standard output as
    // not written after an interruption.
    written_ = true;
    if (still_.output == "-") return;
    std::fprintf(out_, "wrote %s (%d x %d)\n", still_.output.c_str(), still_.width, still_.height);
    std::fflush(out_);
}

void StillReport::frameWritten(int, const std::string&) { wrote(); }

void StillReport::frameFailed(int, const std::string& message) {
    failed_ = true;
    say(message);
}

void StillReport::unusable(const std::string& message) { say(message); }

void StillReport::videoWritten(const std::string&, long long) { wrote(); }

void StillReport::finished(const vshot::ShotSummary& summary) {
    endProgress();
    interrupted_ = summary.interrupted;
    if (interrupted_ && !written_) say("interrupted; " + still_.output + " not written");
}

}  // namespace vcli
