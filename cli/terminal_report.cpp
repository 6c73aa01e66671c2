#include "cli/terminal_report.h"

#include <algorithm>
#include <string>
#include <vector>

#include "shot/duration_text.h"

namespace vcli {

TerminalReport::TerminalReport(bool showProgress, bool terminal, std::FILE* out, std::FILE* err)
    : show_(showProgress), terminal_(terminal), out_(out), err_(err) {}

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
    if (!frameEnded && now - lastDraw_ < interval) return;
    lastDraw_ = now;

    const int total = p.total;
    std::string line = "frame " + std::to_string(std::min(p.finished + 1, total)) + " of " + std::to_string(total);
    if (p.finished == total) line = std::to_string(total) + " of " + std::to_string(total) + " frames";
    for (const auto& [frame, fraction] : p.running)
        line += " | #" + std::to_string(frame) + " " + std::to_string(int(fraction * 100 + 0.5)) + "%";
    double partial = p.finished;
    for (const auto& entry : p.running) partial += entry.second;
    if (p.elapsedSeconds > 0.5 && partial > 0) {
        if (p.finished > 0) {
            char fps[32];
            std::snprintf(fps, sizeof fps, "%.2f", p.finished / p.elapsedSeconds);
            line += std::string(" | ") + fps + " frames/s";
        }
        if (p.finished < total)
            line += " | " + vshot::durationText((total - partial) / (partial / p.elapsedSeconds)) + " left";
    }
    if (!p.status.empty()) line += " | " + p.status;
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
    std::fprintf(out_, "wrote %s\n", path.c_str());
    std::fflush(out_);
}

void TerminalReport::frameFailed(int frame, const std::string& message) {
    say("frame " + std::to_string(frame) + " failed: " + message);
}

void TerminalReport::unusable(const std::string& message) { say(message); }

void TerminalReport::videoWritten(const std::string& path, long long frames) {
    clearLine();
    std::fprintf(out_, "wrote %s (%lld frames)\n", path.c_str(), frames);
    std::fflush(out_);
}

void TerminalReport::finished(const vshot::ShotSummary& s) {
    clearLine();
    if (show_ && s.written > 0)
        std::fprintf(err_, "voxtera: %d frames written in %s (%.2f frames/s)\n", s.written,
                     vshot::durationText(s.elapsedSeconds).c_str(), s.written / s.elapsedSeconds);
    if (s.renderedElsewhere > 0)
        std::fprintf(err_, "voxtera: %d frames were rendered by other processes sharing the folder\n",
                     s.renderedElsewhere);
    if (s.interrupted)
        std::fprintf(err_, "voxtera: interrupted; %d of %d frames written, none half written\n", s.written, s.total);
    if (!s.failures.empty()) {
        std::vector<int> numbers;
        for (const auto& f : s.failures) numbers.push_back(f.first);
        std::sort(numbers.begin(), numbers.end());
        std::string frames;
        for (size_t i = 0; i < numbers.size();) {
            size_t j = i;
            while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
            frames += (frames.empty() ? "" : ", ") + std::to_string(numbers[i]) +
                      (j > i ? "-" + std::to_string(numbers[j]) : "");
            i = j + 1;
        }
        std::fprintf(err_, "voxtera: %zu of %d frames failed: %s\n", s.failures.size(), s.total, frames.c_str());
    }
    std::fflush(err_);
}

}  // namespace vcli
