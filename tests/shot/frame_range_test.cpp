/*
 * Drives the parser of a --frames argument and the helpers that turn a duration into frame
 * numbers. Tables pair a text with either the frames it must yield or the message it must fail
 * with; a parse returns frames and an error, and the tests expect one filled and the other empty.
 * The second argument is the composition's frame count, so the last valid frame is one less; the
 * third, where given, is the rate that turns seconds into frames.
 */
#include <gtest/gtest.h>

#include "shot/frame_range.h"

namespace {

struct GoodRange {
    const char* text;
    std::vector<int> frames;
};

// A step counts from the first frame and stops at the last one that fits: 0-29x10 gives 0, 10 and
// 20, as 30 lies past 29, and 2-5x100 gives 2 alone.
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
        // The reason is searched for inside the error rather than compared with it, since the same
        // error also quotes the argument, checked next.
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.text << ": " << r.error;
        EXPECT_NE(r.error.find(std::string("--frames \"") + c.text + "\""), std::string::npos) << r.error;
    }
}

TEST(FrameRange, TimesInSecondsNameTheFrameThatHoldsThem) {
    struct Case {
        const char* text;
        double frameRate;
        std::vector<int> frames;
    } cases[] = {
        {"1s-1.25s", 24, {24, 25, 26, 27, 28, 29, 30}},
        {"0s-1sx12", 24, {0, 12, 24}},
        {"1s", 29.97, {29}},       // 1 s falls inside frame 29, which starts at 0.968 s
        {"0.5s-20", 24, {12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {"20f-1s", 24, {20, 21, 22, 23, 24}},
        {"2s-4.5s", 10, {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42,
                         43, 44, 45}},
    };
    for (const Case& c : cases) {
        const vshot::FrameRangeResult r = vshot::parseFrameRange(c.text, 100, c.frameRate);
        EXPECT_EQ(r.error, "") << c.text;
        EXPECT_EQ(r.frames, c.frames) << c.text;
    }
    const BadRange bad[] = {
        {"1.s", "use A, A-B or A-BxSTEP"},
        {"s", "use A, A-B or A-BxSTEP"},
        {"1..5s", "use A, A-B or A-BxSTEP"},
        {"0-1sx0.5s", "use A, A-B or A-BxSTEP"},
        {"5s", "the composition has frames 0 to 99"},
        {"2s-1s", "the first frame comes after the last"},
    };
    // At 24 frames a second 5s is frame 120, past the last frame 99, and 2s-1s runs from frame 48
    // back to 24. A step takes no seconds.
    for (const BadRange& c : bad) {
        const vshot::FrameRangeResult r = vshot::parseFrameRange(c.text, 100, 24);
        EXPECT_TRUE(r.frames.empty()) << c.text;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.text << ": " << r.error;
    }
}

TEST(FrameRange, DurationGivesTheFrameCount) {
    EXPECT_EQ(vshot::frameCount(30), 30);
    EXPECT_EQ(vshot::frameCount(30.5), 31);  // frame 30 starts inside the duration
    EXPECT_EQ(vshot::frameCount(0.25), 1);
    EXPECT_EQ(vshot::allFrames(3), (std::vector<int>{0, 1, 2}));
}

}  // namespace
