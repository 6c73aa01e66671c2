#include "shot/worker_protocol.h"

#include <cstdio>
#include <cstdlib>

namespace vshot {

namespace {

// What follows the letter.
enum class Carries { Frame, FrameAndCounts, FrameAndText, Text };
// What the report does to the frame the worker has in hand.
enum class InHand { Unchanged, Taken, Ended };

struct ReportForm {
    ReportKind kind;
    char letter;
    Carries carries;
    InHand inHand;
    void (*deliver)(const WorkerReport&, FrameEvents&);
};

const ReportForm kForms[] = {
    {ReportKind::Started, 'S', Carries::Frame, InHand::Taken,
     [](const WorkerReport& r, FrameEvents& e) { e.started(r.frame); }},
    {ReportKind::Progress, 'P', Carries::FrameAndCounts, InHand::Unchanged,
     [](const WorkerReport& r, FrameEvents& e) { e.progress(r.frame, r.current, r.total); }},
    {ReportKind::Written, 'W', Carries::FrameAndText, InHand::Ended,
     [](const WorkerReport& r, FrameEvents& e) { e.written(r.frame, r.text); }},
    {ReportKind::Failed, 'F', Carries::FrameAndText, InHand::Ended,
     [](const WorkerReport& r, FrameEvents& e) { e.failed(r.frame, r.text); }},
    {ReportKind::Interrupted, 'I', Carries::Frame, InHand::Ended,
     [](const WorkerReport& r, FrameEvents& e) { e.interrupted(r.frame); }},
    {ReportKind::RenderedElsewhere, 'E', Carries::Frame, InHand::Unchanged,
     [](const WorkerReport& r, FrameEvents& e) { e.renderedElsewhere(r.frame); }},
    {ReportKind::Unusable, 'U', Carries::Text, InHand::Unchanged,
     [](const WorkerReport& r, FrameEvents& e) { e.unusable(r.text); }},
};

const ReportForm& formOf(ReportKind kind) {
    for (const ReportForm& f : kForms)
        if (f.kind == kind) return f;
    return kForms[0];  // not reached: every kind has a row
}

const ReportForm* formWithLetter(char letter) {
    for (const ReportForm& f : kForms)
        if (f.letter == letter) return &f;
    return nullptr;
}

std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

}  // namespace

std::string encodeReport(const WorkerReport& r) {
    const ReportForm& form = formOf(r.kind);
    std::string line(1, form.letter);
    line += ' ';
    if (form.carries == Carries::Text) return line + oneLine(r.text);
    line += std::to_string(r.frame);
    if (form.carries == Carries::FrameAndCounts) line += " " + std::to_string(r.current) + " " + std::to_string(r.total);
    if (form.carries == Carries::FrameAndText) line += " " + oneLine(r.text);
    return line;
}

std::optional<WorkerReport> decodeReport(const std::string& line) {
    if (line.size() < 2) return std::nullopt;
    const ReportForm* form = formWithLetter(line[0]);
    if (!form) return std::nullopt;
    WorkerReport r;
    r.kind = form->kind;
    const std::string rest = line.substr(2);
    if (form->carries == Carries::Text) {
        r.text = rest;
        return r;
    }
    char* end = nullptr;
    r.frame = int(std::strtol(rest.c_str(), &end, 10));
    const std::string tail = (end && *end == ' ') ? std::string(end + 1) : std::string();
    if (form->carries == Carries::FrameAndCounts) std::sscanf(tail.c_str(), "%ld %ld", &r.current, &r.total);
    if (form->carries == Carries::FrameAndText) r.text = tail;
    return r;
}

void deliverReport(const WorkerReport& report, FrameEvents& events) { formOf(report.kind).deliver(report, events); }

int frameInHandAfter(const WorkerReport& report, int inHand) {
    switch (formOf(report.kind).inHand) {
        case InHand::Taken: return report.frame;
        case InHand::Ended: return -1;
        case InHand::Unchanged: break;
    }
    return inHand;
}

}  // namespace vshot
