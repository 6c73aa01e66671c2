#include <gtest/gtest.h>

#include "composition/frame_time.h"

namespace {

// The host's time base: rate x 100 units a second, 100 a frame.
double secondsOfUnits(long units, double rate) { return double(units) / (rate * 100.0); }

TEST(FrameTime, SequenceFrameAtTheEdgesOfEachFrame) {
    for (double rate : {24.0, 25.0, 29.97, 30.0, 59.94}) {
        for (int frame : {0, 1, 2, 3, 7, 99, 1000, 86399}) {
            const long start = vshot::hostTimeOfFrame(frame);
            // Frame start, the motion-blur sub-frames of one frame, and its last unit.
            for (long offset : {0L, 16L, 32L, 48L, 99L})
                EXPECT_EQ(vshot::sequenceFrameAt(secondsOfUnits(start + offset, rate), rate, 1), frame + 1)
                    << "rate " << rate << " frame " << frame << " +" << offset;
            // The exact start also lands on its frame when given as seconds.
            EXPECT_EQ(vshot::sequenceFrameAt(frame / rate, rate, 0), frame) << "rate " << rate << " frame " << frame;
            // A full frame later is the next frame.
            EXPECT_EQ(vshot::sequenceFrameAt(secondsOfUnits(start + 100, rate), rate, 0), frame + 1);
        }
    }
}

TEST(FrameTime, TimeJustBeforeAFrameBelongsToThePreviousFrame) {
    const double rate = 30;
    EXPECT_EQ(vshot::sequenceFrameAt(3.0 / rate - 1e-6, rate, 0), 2);
    EXPECT_EQ(vshot::sequenceFrameAt(3.0 / rate, rate, 0), 3);
    EXPECT_EQ(vshot::sequenceFrameAt(0.0, rate, 1001), 1001);
}

TEST(FrameTime, FramesAndSecondsConvertBothWays) {
    EXPECT_DOUBLE_EQ(vshot::framesAt(1.5, 24), 36);
    EXPECT_DOUBLE_EQ(vshot::secondsAt(36, 24), 1.5);
    EXPECT_EQ(vshot::hostTimeOfFrame(12), 1200);
}

}  // namespace
