// What a worker process tells the parent about its frames: one line per event,
// a letter for the kind, then the frame number and what the kind carries. Below,
// the same for a whole shot's events, to a front end running the shot as a child.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "shot/shot_events.h"
#include "shot/shot_plan.h"

namespace vshot {

enum class ReportKind { Started, Progress, Written, Failed, Interrupted, RenderedElsewhere, Unusable };

struct WorkerReport {
    ReportKind kind = ReportKind::Started;
    int frame = -1;
    long current = 0, total = 0;  // Progress
    std::string text;             // Written: the path; Failed, Unusable: the message
};

// The line without its newline; line breaks in the text become spaces.
std::string encodeReport(const WorkerReport& report);
// Nothing for a line too short or of no known kind.
std::optional<WorkerReport> decodeReport(const std::string& line);

// Hands the report to `events`.
void deliverReport(const WorkerReport& report, FrameEvents& events);
// The frame the worker has in hand after the report (-1 for none): the frame it
// started, none once it is written, failed or interrupted; `inHand` otherwise.
int frameInHandAfter(const WorkerReport& report, int inHand);

// Sends every event as a report to `send`, one line each.
class ReportSender : public FrameEvents {
public:
    using SendFn = std::function<void(const std::string& line)>;
    explicit ReportSender(SendFn send) : send_(std::move(send)) {}
    void started(int frame) override { send({ReportKind::Started, frame, 0, 0, {}}); }
    void progress(int frame, long current, long total) override {
        send({ReportKind::Progress, frame, current, total, {}});
    }
    void written(int frame, const std::string& path) override { send({ReportKind::Written, frame, 0, 0, path}); }
    void failed(int frame, const std::string& message) override { send({ReportKind::Failed, frame, 0, 0, message}); }
    void interrupted(int frame) override { send({ReportKind::Interrupted, frame, 0, 0, {}}); }
    void renderedElsewhere(int frame) override { send({ReportKind::RenderedElsewhere, frame, 0, 0, {}}); }
    void unusable(const std::string& message) override { send({ReportKind::Unusable, -1, 0, 0, message}); }

private:
    void send(const WorkerReport& report) { send_(encodeReport(report)); }
    SendFn send_;
};

// A whole shot's events, for a front end that runs the shot in a child process:
// every event one line, a letter for the kind, then its fields, one space
// between each. Text is escaped (%25, %20, %0A, %0D) and so comes back exactly.
class ShotEventSender : public ShotEvents {
public:
    using SendFn = std::function<void(const std::string& line)>;
    explicit ShotEventSender(SendFn send) : send_(std::move(send)) {}
    void warning(const std::string& line) override;
    void notice(const std::string& line) override;
    void progressed(const ShotProgress& progress, bool frameEnded) override;
    void frameWritten(int frame, const std::string& path) override;
    void frameFailed(int frame, const std::string& message) override;
    void unusable(const std::string& message) override;
    void videoWritten(const std::string& path, long long frames) override;
    void finished(const ShotSummary& summary) override;

private:
    SendFn send_;
};

// Hands the event on the line to `events`. False, handing nothing on, for a
// line of no known kind or whose fields do not read.
bool deliverShotEvent(const std::string& line, ShotEvents& events);

}  // namespace vshot
