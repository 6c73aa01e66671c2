// The lines worker processes send the parent: each kind's text, and what the
// parent reads back from it.
#include "shot/worker_protocol.h"

#include <gtest/gtest.h>

namespace {

using vshot::ReportKind;
using vshot::WorkerReport;

struct Case {
    WorkerReport report;
    const char* line;
};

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
        const auto back = vshot::decodeReport(c.line);
        ASSERT_TRUE(back.has_value()) << c.line;
        EXPECT_EQ(back->kind, c.report.kind) << c.line;
        EXPECT_EQ(back->frame, c.report.frame) << c.line;
        EXPECT_EQ(back->current, c.report.current) << c.line;
        EXPECT_EQ(back->total, c.report.total) << c.line;
        EXPECT_EQ(back->text, c.report.text) << c.line;
    }
}

TEST(WorkerProtocol, LineBreaksInTextBecomeSpacesAndUnknownLinesAreDropped) {
    EXPECT_EQ(vshot::encodeReport({ReportKind::Failed, 2, 0, 0, "cannot read\nimage a.png\r"}),
              "F 2 cannot read image a.png ");
    for (const char* line : {"", "S", "X 3", "? hello"}) EXPECT_FALSE(vshot::decodeReport(line).has_value()) << line;
}

TEST(WorkerProtocol, TheFrameInHandFollowsStartAndEnd) {
    EXPECT_EQ(vshot::frameInHandAfter({ReportKind::Started, 4, 0, 0, ""}, -1), 4);
    EXPECT_EQ(vshot::frameInHandAfter({ReportKind::Progress, 4, 1, 2, ""}, 4), 4);
    for (ReportKind ends : {ReportKind::Written, ReportKind::Failed, ReportKind::Interrupted})
        EXPECT_EQ(vshot::frameInHandAfter({ends, 4, 0, 0, ""}, 4), -1);
    EXPECT_EQ(vshot::frameInHandAfter({ReportKind::Unusable, -1, 0, 0, "x"}, 4), 4);
}

}  // namespace
