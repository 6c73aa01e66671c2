/*
 * A written, failed or elsewhere-rendered frame moves from running_ to done_, and the front end
 * then gets a fresh ShotProgress snapshot. Failed and missed frames enter done_ as well, so its
 * size counts frames dealt with, not files written. finish() turns the counters into the closing
 * ShotSummary.
 */
#include "shot/shot_tally.h"

#include <cmath>

namespace vshot {

ShotTally::ShotTally(int total, ShotEvents& show) : total_(total), show_(show) {}

double ShotTally::elapsed() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

void ShotTally::show(bool frameEnded) {
    ShotProgress p;
    p.total = total_;
    p.finished = int(done_.size());
    p.running = running_;
    if (status_) p.status = status_();
    p.elapsedSeconds = elapsed();
    show_.progressed(p, frameEnded);
}

void ShotTally::started(int frame) {
    running_[frame] = 0.0;
    show(false);
}

void ShotTally::progress(int frame, long current, long total) {
    // A total of zero or less keeps the last fraction; otherwise 30 of 120 gives 0.25 and 130 of
    // 120 is held to 1.
    if (total > 0) running_[frame] = std::fmin(1.0, std::fmax(0.0, double(current) / double(total)));
    show(false);
}

void ShotTally::written(int frame, const std::string& path) {
    running_.erase(frame);
    done_.insert(frame);
    ++written_;
    if (take_) {
        take_(frame, path);
        show(false);
        return;
    }
    show_.frameWritten(frame, path);
    show(true);
}

void ShotTally::failed(int frame, const std::string& message) {
    running_.erase(frame);
    done_.insert(frame);
    failures_.emplace_back(frame, message);
    show_.frameFailed(frame, message);
    show(true);
}

void ShotTally::missed(int frame) {
    done_.insert(frame);
    failures_.emplace_back(frame, "not rendered");
}

// Not put in done_, so finished() stays false for this frame.
void ShotTally::interrupted(int frame) { running_.erase(frame); }

void ShotTally::renderedElsewhere(int frame) {
    running_.erase(frame);
    done_.insert(frame);
    ++elsewhere_;
    show(false);
}

void ShotTally::unusable(const std::string& message) {
    // insert() tells whether the message is new, so several workers reporting the same trouble
    // show it once.
    if (unusable_.insert(message).second) show_.unusable(message);
}

void ShotTally::tick() { show(false); }

void ShotTally::finish(bool wasInterrupted) {
    ShotSummary s;
    s.total = total_;
    s.written = written_;
    s.renderedElsewhere = elsewhere_;
    s.interrupted = wasInterrupted;
    s.failures = failures_;
    s.elapsedSeconds = elapsed();
    show_.finished(s);
}

}  // namespace vshot
