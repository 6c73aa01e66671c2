#include <gtest/gtest.h>

#include "shot/frame_range.h"

namespace {

struct GoodRange {
    const char* text;
    std::vector<int> frames;
};

TEST(FrameRange, Forms) {
    const GoodRange cases[] = {
        {"0-4", {0, 1, 2, 3, 4}},
        {"3-3", {3}},
        {"7", {7}},
        {"0-29x10", {0, 10, 20}},
        {"1-9x4", {1, 5, 9}},
        {"2-5x100", {2}},
        {"29", {29}},
    };
    for (const GoodRange& c : cases) {
        const vshot::FrameRangeResult r = vshot::parseFrameRange(c.text, 30);
        EXPECT_EQ(r.error, "") << c.text;
        EXPECT_EQ(r.frames, c.frames) << c.text;
    }
}

struct BadRange {
    const char* text;
    const char* message;
};

TEST(FrameRange, BadFormsAreRefusedWithTheReason) {
    const BadRange cases[] = {
        {"", "use A, A-B or A-BxSTEP"},
        {"a-b", "use A, A-B or A-BxSTEP"},
        {"-1", "use A, A-B or A-BxSTEP"},
        {"1-", "use A, A-B or A-BxSTEP"},
        {"1-5x", "use A, A-B or A-BxSTEP"},
        {"1,2", "use A, A-B or A-BxSTEP"},
        {"1.5", "use A, A-B or A-BxSTEP"},
        {" 1-2", "use A, A-B or A-BxSTEP"},
        {"1-2x-1", "use A, A-B or A-BxSTEP"},
        {"5-2", "the first frame comes after the last"},
        {"0-9x0", "the step must be 1 or more"},
        {"0-30", "the composition has frames 0 to 29"},
        {"30", "the composition has frames 0 to 29"},
        {"99999999999", "use A, A-B or A-BxSTEP"},
    };
    for (const BadRange& c : cases) {
        const vshot::FrameRangeResult r = vshot::parseFrameRange(c.text, 30);
        EXPECT_TRUE(r.frames.empty()) << c.text;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.text << ": " << r.error;
        EXPECT_NE(r.error.find(std::string("--frames \"") + c.text + "\""), std::string::npos) << r.error;
    }
}

TEST(FrameRange, DurationGivesTheFrameCount) {
    EXPECT_EQ(vshot::frameCount(30), 30);
    EXPECT_EQ(vshot::frameCount(30.5), 31);  // frame 30 starts inside the duration
    EXPECT_EQ(vshot::frameCount(0.25), 1);
    EXPECT_EQ(vshot::allFrames(3), (std::vector<int>{0, 1, 2}));
}

}  // namespace
