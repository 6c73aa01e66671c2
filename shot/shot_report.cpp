/*
 * Keeps a tally of a shot from the renderer's frame events and prints it as a status line,
 * messages and a closing summary. A frame sits in `running_` while it renders and moves to `done_`
 * once it is written, failed or rendered elsewhere; `draw` builds the line from both. Messages
 * call `clearLine` first, so they don't run into a status line left open on a terminal. Nothing
 * here locks, so calls must come one at a time, with `finish` last because it sums up the tally.
 */
#include "shot/shot_report.h"

#include <algorithm>
#include <cmath>

namespace vshot {

// Rounds before choosing the form, so 59.6 gives "1 min 0 s", not "60 s". From an hour up the
// seconds are dropped: 7559 gives "2 h 5 min".
std::string durationText(double seconds) {
    const long s = long(std::lround(seconds));
    if (s < 60) return std::to_string(s) + " s";
    if (s < 3600) return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
    return std::to_string(s / 3600) + " h " + std::to_string(s / 60 % 60) + " min";
}

ShotReport::ShotReport(int total, bool showProgress, bool terminal, std::FILE* out, std::FILE* err)
    : total_(total), show_(showProgress), terminal_(terminal), out_(out), err_(err) {}

void ShotReport::clearLine() {
    if (lineShown_ && terminal_) std::fputs("\r\033[K", err_);
    lineShown_ = false;
}

void ShotReport::draw(bool force) {
    if (!show_) return;
    const Clock::time_point now = Clock::now();
    // A terminal line is redrawn often; a log gets a line per frame and a few a minute.
    const auto interval = terminal_ ? std::chrono::milliseconds(100) : std::chrono::milliseconds(10000);
    // `force` skips the wait, so a line just cleared for a message comes back at once.
    if (!force && now - lastDraw_ < interval) return;
    lastDraw_ = now;

    const int finishedCount = int(done_.size());
    std::string line = "frame " + std::to_string(std::min(finishedCount + 1, total_)) + " of " + std::to_string(total_);
    if (finishedCount == total_) line = std::to_string(total_) + " of " + std::to_string(total_) + " frames";
    for (const auto& [frame, fraction] : running_)
        line += " | #" + std::to_string(frame) + " " + std::to_string(int(fraction * 100 + 0.5)) + "%";
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    // Running frames count by their fraction, so the time left moves between finished frames. With
    // 10 frames, 2 finished and one half done after 10 s, `partial` is 2.5 and the estimate is 7.5
    // / 0.25 = 30 s.
    double partial = finishedCount;
    for (const auto& entry : running_) partial += entry.second;
    if (elapsed > 0.5 && partial > 0) {
        if (finishedCount > 0) {
            char fps[32];
            std::snprintf(fps, sizeof fps, "%.2f", finishedCount / elapsed);
            line += std::string(" | ") + fps + " frames/s";
        }
        if (finishedCount < total_) line += " | " + durationText((total_ - partial) / (partial / elapsed)) + " left";
    }
    if (status_) line += " | " + status_();
    if (terminal_) {
        std::fputs(("\r\033[K" + line).c_str(), err_);
        lineShown_ = true;
    } else {
        std::fputs((line + "\n").c_str(), err_);
    }
    std::fflush(err_);
}

void ShotReport::started(int frame) {
    running_[frame] = 0.0;
    draw(false);
}

void ShotReport::progress(int frame, long current, long total) {
    // A total of 0 keeps the last fraction and avoids the division; the clamp keeps one frame from
    // counting as more than one in `partial`.
    if (total > 0) running_[frame] = std::fmin(1.0, std::fmax(0.0, double(current) / double(total)));
    draw(false);
}

void ShotReport::written(int frame, const std::string& path) {
    running_.erase(frame);
    done_.insert(frame);
    ++written_;
    // The tally is updated before the frame is handed over. No message is printed on this path, so
    // the redraw can wait its turn.
    if (take_) {
        take_(frame, path);
        draw(false);
        return;
    }
    clearLine();
    std::fprintf(out_, "wrote %s\n", path.c_str());
    std::fflush(out_);
    draw(true);
}

void ShotReport::failed(int frame, const std::string& message) {
    running_.erase(frame);
    done_.insert(frame);
    failures_.emplace_back(frame, message);
    clearLine();
    std::fprintf(err_, "voxtera: frame %d failed: %s\n", frame, message.c_str());
    std::fflush(err_);
    draw(true);
}

// Prints nothing itself; the frame shows up in the summary of `finish`.
void ShotReport::missed(int frame) {
    done_.insert(frame);
    failures_.emplace_back(frame, "not rendered");
}

// Left out of `done_`, so `finished` stays false for a frame that was stopped.
void ShotReport::interrupted(int frame) { running_.erase(frame); }

void ShotReport::renderedElsewhere(int frame) {
    running_.erase(frame);
    done_.insert(frame);
    ++elsewhere_;
    draw(false);
}

void ShotReport::unusable(const std::string& message) {
    // Renderers failing for the same reason send the same text, which is printed once.
    if (!unusable_.insert(message).second) return;
    clearLine();
    std::fprintf(err_, "voxtera: %s\n", message.c_str());
    std::fflush(err_);
}

void ShotReport::tick() { draw(false); }

void ShotReport::finish(bool wasInterrupted) {
    clearLine();
    if (show_ && written_ > 0) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
        std::fprintf(err_, "voxtera: %d frames written in %s (%.2f frames/s)\n", written_, durationText(elapsed).c_str(),
                     written_ / elapsed);
    }
    if (elsewhere_ > 0)
        std::fprintf(err_, "voxtera: %d frames were rendered by other processes sharing the folder\n", elsewhere_);
    if (wasInterrupted)
        std::fprintf(err_, "voxtera: interrupted; %d of %d frames written, none half written\n", written_, total_);
    if (!failures_.empty()) {
        std::vector<int> numbers;
        for (const auto& f : failures_) numbers.push_back(f.first);
        // Failures arrive in the order they happen, and runs are found only among sorted
        // neighbours: 9, 4, 3, 5 prints as "3-5, 9". Sorting a copy leaves the order of
        // `failures()` alone.
        std::sort(numbers.begin(), numbers.end());
        std::string frames;
        for (size_t i = 0; i < numbers.size();) {
            size_t j = i;
            while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
            frames += (frames.empty() ? "" : ", ") + std::to_string(numbers[i]) +
                      (j > i ? "-" + std::to_string(numbers[j]) : "");
            i = j + 1;
        }
        std::fprintf(err_, "voxtera: %zu of %d frames failed: %s\n", failures_.size(), total_, frames.c_str());
    }
    std::fflush(err_);
}

}  // namespace vshot
