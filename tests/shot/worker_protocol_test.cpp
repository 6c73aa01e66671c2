// The lines worker processes send the parent: each kind's text, and what the
// parent reads back from it.
#include "shot/worker_protocol.h"

#include <gtest/gtest.h>

namespace {

using vshot::ReportKind;
using vshot::WorkerReport;

// Ties a report to the exact line that stands for it. The pair is tested in both directions, so a
// field the line does not carry must hold here what decoding leaves in it: 0 for the counts, an
// empty text, and -1 for the frame of an Unusable report.
struct Case {
    WorkerReport report;
    const char* line;
};

// The values stand in the order kind, frame, current, total, text. Text is the rest of the line,
// which is why the path "out/frame 0012.png" needs no quoting for its space. "U" has no frame
// number after it, so its text starts at once.
const Case kCases[] = {
    {{ReportKind::Started, 7, 0, 0, ""}, "S 7"},
    {{ReportKind::Progress, 3, 10, 20, ""}, "P 3 10 20"},
    {{ReportKind::Written, 12, 0, 0, "out/frame 0012.png"}, "W 12 out/frame 0012.png"},
    {{ReportKind::Failed, 0, 0, 0, "render failed: PF_Err_OUT_OF_MEMORY (4)"},
     "F 0 render failed: PF_Err_OUT_OF_MEMORY (4)"},
    {{ReportKind::Interrupted, 5, 0, 0, ""}, "I 5"},
    {{ReportKind::Unusable, -1, 0, 0, "plug-in not found: /x.so"}, "U plug-in not found: /x.so"},
};

TEST(WorkerProtocol, EveryKindHasItsLineAndReadsBackTheSame) {
    for (const Case& c : kCases) {
        EXPECT_EQ(vshot::encodeReport(c.report), c.line);
        // Decoding starts from the table's line and not from the encoder's result, so a mistake
        // made the same way in both directions still shows.
        const auto back = vshot::decodeReport(c.line);
        // An ASSERT, because the checks below look into the optional and must not run on an empty
        // one.
        ASSERT_TRUE(back.has_value()) << c.line;
        EXPECT_EQ(back->kind, c.report.kind) << c.line;
        EXPECT_EQ(back->frame, c.report.frame) << c.line;
        EXPECT_EQ(back->current, c.report.current) << c.line;
        EXPECT_EQ(back->total, c.report.total) << c.line;
        EXPECT_EQ(back->text, c.report.text) << c.line;
    }
}

TEST(WorkerProtocol, LineBreaksInTextBecomeSpacesAndUnknownLinesAreDropped) {
    // A raw line break would cut one report into two lines. Each "\n" or "\r" turns into one
    // space, so the "\r" at the end leaves a trailing space in the expected line.
    EXPECT_EQ(vshot::encodeReport({ReportKind::Failed, 2, 0, 0, "cannot read\nimage a.png\r"}),
              "F 2 cannot read image a.png ");
    // In order: nothing at all, a kind without its frame, a letter that is no kind, and text that
    // is no report.
    for (const char* line : {"", "S", "X 3", "? hello"}) EXPECT_FALSE(vshot::decodeReport(line).has_value()) << line;
}

// The second argument is the frame in hand before the report, with -1 for none. The result is the
// one after it.
TEST(WorkerProtocol, TheFrameInHandFollowsStartAndEnd) {
    EXPECT_EQ(vshot::frameInHandAfter({ReportKind::Started, 4, 0, 0, ""}, -1), 4);
    EXPECT_EQ(vshot::frameInHandAfter({ReportKind::Progress, 4, 1, 2, ""}, 4), 4);
    for (ReportKind ends : {ReportKind::Written, ReportKind::Failed, ReportKind::Interrupted})
        EXPECT_EQ(vshot::frameInHandAfter({ends, 4, 0, 0, ""}, 4), -1);
    // Unusable carries frame -1, yet the frame in hand stays 4: only the three ending kinds clear
    // it.
    EXPECT_EQ(vshot::frameInHandAfter({ReportKind::Unusable, -1, 0, 0, "x"}, 4), 4);
}

// Every event of a shot, kept as a line each in a form a test can compare.
struct Recorded : vshot::ShotEvents {
    // Kept in order of arrival, so comparing two of these lists checks the order of events as well
    // as their contents.
    std::vector<std::string> seen;
    void warning(const std::string& l) override { seen.push_back("warning[" + l + "]"); }
    void notice(const std::string& l) override { seen.push_back("notice[" + l + "]"); }
    void progressed(const vshot::ShotProgress& p, bool ended) override {
        std::string running;
        // std::to_string writes six decimals, so frame 4 at 0.25 becomes " #4=0.250000". Fractions
        // that differ only beyond the sixth decimal compare as equal.
        for (const auto& [frame, fraction] : p.running) running += " #" + std::to_string(frame) + "=" + std::to_string(fraction);
        seen.push_back("progress[" + std::to_string(ended) + " " + std::to_string(p.total) + " " +
                       std::to_string(p.finished) + " " + std::to_string(p.elapsedSeconds) + " [" + p.status + "]" +
                       running + "]");
    }
    void frameWritten(int f, const std::string& path) override { seen.push_back("written[" + std::to_string(f) + " " + path + "]"); }
    void frameFailed(int f, const std::string& m) override { seen.push_back("failed[" + std::to_string(f) + " " + m + "]"); }
    void unusable(const std::string& m) override { seen.push_back("unusable[" + m + "]"); }
    void videoWritten(const std::string& path, long long n) override {
        seen.push_back("video[" + path + " " + std::to_string(n) + "]");
    }
    void finished(const vshot::ShotSummary& s) override {
        std::string failures;
        // An empty message still leaves its frame number, as in " 7:", so a failure without text
        // is not lost from the comparison.
        for (const auto& [frame, message] : s.failures) failures += " " + std::to_string(frame) + ":" + message;
        seen.push_back("finished[" + std::to_string(s.total) + " " + std::to_string(s.written) + " " +
                       std::to_string(s.renderedElsewhere) + " " + std::to_string(s.interrupted) + " " +
                       std::to_string(s.elapsedSeconds) + failures + "]");
    }
};

// Each event sent on one side comes out the same on the other, whatever its text holds.
TEST(ShotEventLines, EveryEventComesBackAsItWasSent) {
    Recorded direct, carried;
    std::vector<std::string> lines;
    vshot::ShotEventSender sender([&](const std::string& line) { lines.push_back(line); });
    // Holds what could upset a line of fields parted by spaces: a percent sign, line breaks and
    // two spaces in a row. Unlike the text of a worker report, it has to come back unchanged.
    const std::string awkward = "100% done\nin  out/a b.png\r";
    vshot::ShotProgress progress;
    progress.total = 12;
    progress.finished = 3;
    progress.running = {{4, 0.25}, {5, 1.0 / 3}};
    progress.status = awkward;
    progress.elapsedSeconds = 2.5;
    vshot::ShotSummary summary;
    summary.total = 12;
    summary.written = 10;
    summary.renderedElsewhere = 1;
    summary.interrupted = true;
    summary.failures = {{2, "cannot decode image seq 3.png"}, {7, ""}};
    summary.elapsedSeconds = 9.75;
    // Takes the base class, so the very same calls reach the recorder directly and the sender that
    // turns them into lines.
    const auto sendAll = [&](vshot::ShotEvents& to) {
        to.warning(awkward);
        to.notice("");
        to.progressed(progress, true);
        // A progress with nothing filled in: no running frames and an empty status must survive
        // the trip too.
        to.progressed(vshot::ShotProgress{}, false);
        to.frameWritten(-1, "out/f 0001.png");
        to.frameFailed(2, awkward);
        to.unusable("plug-in not found: /x y.so");
        to.videoWritten("out/shot.mp4", 12);
        to.finished(summary);
    };
    sendAll(direct);
    sendAll(sender);
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find('\n'), std::string::npos) << "one line each";
        EXPECT_TRUE(vshot::deliverShotEvent(line, carried)) << line;
    }
    EXPECT_EQ(carried.seen, direct.seen);
}

TEST(ShotEventLines, LinesThatDoNotReadHandNothingOn) {
    // Among these are a raw space that makes one field too many ("W 3 a b"), escapes cut short or
    // not hexadecimal ("%2", "%zz"), a count of two running frames followed by one, negative
    // counts, a time of nan, and a frame number too large for a 32-bit int.
    const char* const bad[] = {
        "", "A", "Ahello", "X hello", "W", "W x out.png", "W 3", "W 3 a b", "A %2", "A %zz", "G 1 3 1 0.5 x 2 0 0.5",
        "G 2 3 1 0.5 x 0", "G 1 -3 1 0.5 x 0", "G 1 3 1 nan x 0", "D 3 2 0 0 1.5 1", "D 3 2 0 0 1.5 1 2 x extra",
        "V -1 out.mp4", "F 99999999999 x",
    };
    for (const char* line : bad) {
        Recorded events;
        EXPECT_FALSE(vshot::deliverShotEvent(line, events)) << line;
        // A line that goes wrong near its end must not have handed on the part that did read.
        EXPECT_TRUE(events.seen.empty()) << line;
    }
}

}  // namespace
