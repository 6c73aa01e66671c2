/*
 * Turns events into single text lines and back, for two separate channels. For a worker's reports
 * the table kForms drives everything: encoding and decoding take the letter and layout from a row,
 * and delivery and the frame in hand look up the same row. For a whole shot, Line writes the
 * fields, Fields reads them, and kShotEventForms picks the reader by letter. The two formats do
 * not mix: a report's text runs unescaped to the end of the line, a shot event's text is escaped
 * into one field, and W, F and U occur in both.
 */
#include "shot/worker_protocol.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vshot {

namespace {

// What follows the letter.
enum class Carries { Frame, FrameAndCounts, FrameAndText, Text };
// What the report does to the frame the worker has in hand.
enum class InHand { Unchanged, Taken, Ended };

// The lambdas stored in `deliver` capture nothing, which is what lets them convert to plain
// function pointers.
struct ReportForm {
    ReportKind kind;
    char letter;
    Carries carries;
    InHand inHand;
    void (*deliver)(const WorkerReport&, FrameEvents&);
};

// A new ReportKind needs a row with a letter of its own: formOf falls back to the first row, so a
// kind left out would be sent as Started.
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

// Progress on frame 12 at 3 of 10 gives "P 12 3 10". Unusable belongs to no frame, so its text
// follows the letter directly.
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
    // For "W 12 /out/a b.png" strtol stops at the space after 12 and the text starts one past it,
    // so further spaces stay part of the text.
    const std::string tail = (end && *end == ' ') ? std::string(end + 1) : std::string();
    // A count that does not parse keeps its default of 0.
    if (form->carries == Carries::FrameAndCounts) std::sscanf(tail.c_str(), "%ld %ld", &r.current, &r.total);
    if (form->carries == Carries::FrameAndText) r.text = tail;
    return r;
}

void deliverReport(const WorkerReport& report, FrameEvents& events) { formOf(report.kind).deliver(report, events); }

// Meant to be fed a worker's reports in order: from -1, "S 7" gives 7, "P 7 1 4" keeps 7 and a W
// for frame 7 gives -1. RenderedElsewhere names a frame too, but leaves the one in hand alone.
int frameInHandAfter(const WorkerReport& report, int inHand) {
    switch (formOf(report.kind).inHand) {
        case InHand::Taken: return report.frame;
        case InHand::Ended: return -1;
        case InHand::Unchanged: break;
    }
    return inHand;
}

namespace {

// ---- a shot's events ----

std::string escaped(const std::string& text) {
    // The percent sign must be escaped as well, or a text holding a literal "%20" would come back
    // as a space. "50% done" becomes "50%25%20done".
    std::string out;
    for (char c : text) {
        switch (c) {
            case '%': out += "%25"; break;
            case ' ': out += "%20"; break;
            case '\n': out += "%0A"; break;
            case '\r': out += "%0D"; break;
            default: out += c;
        }
    }
    return out;
}

// Accepts just the four codes that escaped() writes, in upper case; on false, `text` may hold the
// part read so far.
bool unescaped(const std::string& field, std::string& text) {
    text.clear();
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            text += field[i];
            continue;
        }
        // Two characters must follow the percent sign: "%2" is refused, "%20" just fits.
        if (i + 2 >= field.size()) return false;
        const std::string code = field.substr(i + 1, 2);
        if (code == "25") text += '%';
        else if (code == "20") text += ' ';
        else if (code == "0A") text += '\n';
        else if (code == "0D") text += '\r';
        else return false;
        i += 2;
    }
    return true;
}

// Seventeen significant digits are enough for a double to read back as the same value.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Builds a line field by field.
struct Line {
    std::string text;
    explicit Line(char letter) : text(1, letter) {}
    // Callers cast their integers to long long: an int or a size_t would be ambiguous between this
    // overload and the double one.
    Line& operator<<(long long value) {
        text += ' ' + std::to_string(value);
        return *this;
    }
    Line& operator<<(double value) {
        text += ' ' + number(value);
        return *this;
    }
    Line& operator<<(const std::string& value) {
        text += ' ' + escaped(value);
        return *this;
    }
};

// Reads a line field by field; any field that does not read spoils the line.
class Fields {
public:
    // Splits at each single space and keeps empty fields, so an empty text, written as a space
    // with nothing after it, still counts as a field.
    explicit Fields(const std::string& line) {
        size_t at = 0;
        while (true) {
            const size_t space = line.find(' ', at);
            fields_.push_back(line.substr(at, space == std::string::npos ? std::string::npos : space - at));
            if (space == std::string::npos) break;
            at = space + 1;
        }
    }
    // Says that nothing has failed so far, for use inside loops; ok() is the final check. A
    // failure sticks, so readers can take all their fields first and test once at the end.
    bool good() const { return ok_; }
    // Every field read, and no more there.
    bool ok() const { return ok_ && next_ == fields_.size(); }
    size_t left() const { return fields_.size() - next_; }

    long long whole(long long low, long long high) {
        const std::string* f = take();
        if (!f) return low;
        errno = 0;
        char* end = nullptr;
        const long long v = std::strtoll(f->c_str(), &end, 10);
        // errno has to be checked because strtoll clamps an overflow to LLONG_MAX or LLONG_MIN,
        // which could still lie inside the allowed range.
        if (f->empty() || *end || errno || v < low || v > high) ok_ = false;
        return ok_ ? v : low;
    }
    int frame() { return int(whole(INT_MIN, INT_MAX)); }
    double real() {
        const std::string* f = take();
        if (!f) return 0;
        char* end = nullptr;
        const double v = std::strtod(f->c_str(), &end);
        // strtod accepts "inf" and "nan" and overflows to infinity; the finite check turns all of
        // these away.
        if (f->empty() || *end || !std::isfinite(v)) ok_ = false;
        return ok_ ? v : 0;
    }
    std::string text() {
        const std::string* f = take();
        std::string t;
        if (f && !unescaped(*f, t)) ok_ = false;
        return t;
    }

private:
    // The pointer stays valid because fields_ does not grow after the constructor.
    const std::string* take() {
        if (next_ >= fields_.size()) {
            ok_ = false;
            return nullptr;
        }
        return &fields_[next_++];
    }
    std::vector<std::string> fields_;
    // Field 0 is the letter, which deliverShotEvent has already matched.
    size_t next_ = 1;
    bool ok_ = true;
};

// The fields are read in the order ShotEventSender::progressed writes them; change both together.
bool deliverProgress(Fields& f, ShotEvents& e) {
    const bool ended = f.whole(0, 1) == 1;
    ShotProgress p;
    p.total = int(f.whole(0, INT_MAX));
    p.finished = int(f.whole(0, INT_MAX));
    p.elapsedSeconds = f.real();
    p.status = f.text();
    // Each entry takes two fields, so the count is capped by what the line can hold. left() still
    // includes the count itself: with one entry it is 3, and 3 / 2 allows 1. A count set too low
    // leaves fields over, and ok() refuses the line.
    const long long running = f.whole(0, (long long)f.left() / 2);
    for (long long i = 0; i < running && f.good(); ++i) {
        const int frame = f.frame();
        p.running[frame] = f.real();
    }
    if (!f.ok()) return false;
    e.progressed(p, ended);
    return true;
}

bool deliverSummary(Fields& f, ShotEvents& e) {
    ShotSummary s;
    s.total = int(f.whole(0, INT_MAX));
    s.written = int(f.whole(0, INT_MAX));
    s.renderedElsewhere = int(f.whole(0, INT_MAX));
    s.interrupted = f.whole(0, 1) == 1;
    s.elapsedSeconds = f.real();
    const long long failures = f.whole(0, (long long)f.left() / 2);
    for (long long i = 0; i < failures && f.good(); ++i) {
        // The frame is read in its own statement because the order in which call arguments are
        // evaluated is not fixed, and both reads advance the same cursor.
        const int frame = f.frame();
        s.failures.emplace_back(frame, f.text());
    }
    if (!f.ok()) return false;
    e.finished(s);
    return true;
}

struct ShotEventForm {
    char letter;
    bool (*deliver)(Fields&, ShotEvents&);
};

// The kinds that carry one text.
template <void (ShotEvents::*Hand)(const std::string&)>
bool deliverText(Fields& f, ShotEvents& e) {
    const std::string text = f.text();
    if (!f.ok()) return false;
    (e.*Hand)(text);
    return true;
}

// The handler is a template argument, so each instance has the plain signature that
// kShotEventForms stores.
template <void (ShotEvents::*Hand)(int, const std::string&)>
bool deliverFrameAndText(Fields& f, ShotEvents& e) {
    const int frame = f.frame();
    const std::string text = f.text();
    if (!f.ok()) return false;
    (e.*Hand)(frame, text);
    return true;
}

// On the line the frame count comes before the path, the reverse of the order videoWritten takes
// them.
bool deliverVideo(Fields& f, ShotEvents& e) {
    const long long frames = f.whole(0, LLONG_MAX);
    const std::string path = f.text();
    if (!f.ok()) return false;
    e.videoWritten(path, frames);
    return true;
}

// These letters must match the ones the ShotEventSender methods pass to Line; a letter without a
// row makes deliverShotEvent return false.
const ShotEventForm kShotEventForms[] = {
    {'A', deliverText<&ShotEvents::warning>},
    {'N', deliverText<&ShotEvents::notice>},
    {'G', deliverProgress},
    {'W', deliverFrameAndText<&ShotEvents::frameWritten>},
    {'F', deliverFrameAndText<&ShotEvents::frameFailed>},
    {'U', deliverText<&ShotEvents::unusable>},
    {'V', deliverVideo},
    {'D', deliverSummary},
};

}  // namespace

void ShotEventSender::warning(const std::string& line) { send_((Line('A') << line).text); }
void ShotEventSender::notice(const std::string& line) { send_((Line('N') << line).text); }

// The number of running frames goes out ahead of the frame and fraction pairs, since the reader
// needs it to know how many pairs follow.
void ShotEventSender::progressed(const ShotProgress& p, bool frameEnded) {
    Line line('G');
    line << (long long)(frameEnded ? 1 : 0) << (long long)p.total << (long long)p.finished << p.elapsedSeconds
         << p.status << (long long)p.running.size();
    for (const auto& [frame, fraction] : p.running) line << (long long)frame << fraction;
    send_(line.text);
}

void ShotEventSender::frameWritten(int frame, const std::string& path) {
    send_((Line('W') << (long long)frame << path).text);
}
void ShotEventSender::frameFailed(int frame, const std::string& message) {
    send_((Line('F') << (long long)frame << message).text);
}
void ShotEventSender::unusable(const std::string& message) { send_((Line('U') << message).text); }
void ShotEventSender::videoWritten(const std::string& path, long long frames) {
    send_((Line('V') << frames << path).text);
}

// Same layout idea as progressed: fixed fields, the number of failures, then a frame and message
// pair for each, in the order deliverSummary reads.
void ShotEventSender::finished(const ShotSummary& s) {
    Line line('D');
    line << (long long)s.total << (long long)s.written << (long long)s.renderedElsewhere
         << (long long)(s.interrupted ? 1 : 0) << s.elapsedSeconds << (long long)s.failures.size();
    for (const auto& [frame, message] : s.failures) line << (long long)frame << message;
    send_(line.text);
}

bool deliverShotEvent(const std::string& line, ShotEvents& events) {
    // Each event carries at least one field, so a letter without a following space cannot be one.
    if (line.size() < 2 || line[1] != ' ') return false;
    for (const ShotEventForm& form : kShotEventForms) {
        if (form.letter != line[0]) continue;
        Fields fields(line);
        return form.deliver(fields, events);
    }
    return false;
}

}  // namespace vshot
