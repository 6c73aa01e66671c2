#include <gtest/gtest.h>

#include "composition/keyframes.h"

namespace {

using vshot::Key;
using vshot::Track;
using vshot::kDefaultInfluence;

struct Sample {
    double frame;
    double expected;
};

TEST(Keyframes, LinearBetweenKeysHeldOutside) {
    const Track track{{Key{0, {0, 0, 0}}, Key{10, {100, 0, 0}}, Key{12, {40, 0, 0}}}, false};
    const Sample samples[] = {
        {-5, 0},     // before the first key: its value
        {0, 0},      {2.5, 25}, {9.99, 99.9}, {10, 100},
        {11, 70},    // second segment
        {12, 40},    {500, 40},  // after the last key: its value
    };
    for (const Sample& s : samples) EXPECT_NEAR(vshot::numberAt(track, s.frame), s.expected, 1e-9) << "frame " << s.frame;
}

TEST(Keyframes, HeldKeysKeepTheirValueUntilTheNextKey) {
    // Popups, checkboxes and layer choices hold.
    const Track track{{Key{0, {1, 0, 0}}, Key{5, {3, 0, 0}}, Key{8.5, {2, 0, 0}}}, true};
    const Sample samples[] = {{-1, 1}, {0, 1}, {4.999, 1}, {5, 3}, {8.49, 3}, {8.5, 2}, {90, 2}};
    for (const Sample& s : samples) EXPECT_EQ(vshot::numberAt(track, s.frame), s.expected) << "frame " << s.frame;
}

TEST(Keyframes, VectorsInterpolatePerComponent) {
    const Track track{{Key{0, {0, 10, -100}}, Key{4, {40, 10, 100}}}, false};
    const vshot::Value v = vshot::valueAt(track, 1);
    EXPECT_DOUBLE_EQ(v[0], 10);
    EXPECT_DOUBLE_EQ(v[1], 10);
    EXPECT_DOUBLE_EQ(v[2], -50);
}

TEST(Keyframes, OneKeyIsAConstant) {
    const Track track = vshot::constantTrack(7.5);
    EXPECT_TRUE(vshot::isConstant(track));
    for (double f : {-100.0, 0.0, 3.25, 1e6}) EXPECT_EQ(vshot::numberAt(track, f), 7.5);
}


// Slope of the first component at `frame`, from one side only, so that a key's
// own side is measured and not its neighbour's.
double slopeAfter(const Track& track, double frame) {
    const double h = 1e-5;
    return (vshot::numberAt(track, frame + h) - vshot::numberAt(track, frame)) / h;
}
double slopeBefore(const Track& track, double frame) {
    const double h = 1e-5;
    return (vshot::numberAt(track, frame) - vshot::numberAt(track, frame - h)) / h;
}

struct EasedSegment {
    const char* what;
    vshot::KeySide out, in;  // of the key at frame 0 (value 0) and of the key at frame 24 (value 100)
    std::vector<Sample> samples;
    double startSlope, endSlope;  // value units per frame
};

TEST(Keyframes, EasedSegmentsAgainstValuesWorkedOutByHand) {
    const vshot::KeySide linear{};
    const vshot::KeySide eased = vshot::easedSide();
    const double average = 100.0 / 24;
    // Influence 50 % at both ends puts the time curve's middle at the curve's
    // middle: value (0 + 3 * 0 + 3 * 99 + 100) / 8 = 49.625 at frame 12; at
    // curve parameter 1/4 the time is 7.125 frames and the value 15.484375.
    // The in speed of 2 units a second at 24 frames a second is 1/12 a frame.
    const EasedSegment cases[] = {
        {"ease at both ends", eased, eased, {{0, 0}, {12, 50}, {24, 100}}, 0, 0},
        {"ease out only", eased, linear, {{0, 0}, {24, 100}}, 0, average},
        {"ease in only", linear, eased, {{0, 0}, {24, 100}}, average, 0},
        {"explicit influence and speed", vshot::easedSide(0.5, 0), vshot::easedSide(0.5, 2.0 / 24),
         {{0, 0}, {7.125, 15.484375}, {12, 49.625}, {24, 100}}, 0, 2.0 / 24},
    };
    for (const EasedSegment& c : cases) {
        Track track{{Key{0, {0, 0, 0}}, Key{24, {100, 0, 0}}}, false};
        track.keys[0].out = c.out;
        track.keys[1].in = c.in;
        for (const Sample& s : c.samples)
            EXPECT_NEAR(vshot::numberAt(track, s.frame), s.expected, 1e-9) << c.what << ", frame " << s.frame;
        EXPECT_NEAR(slopeAfter(track, 0), c.startSlope, 1e-3) << c.what;
        EXPECT_NEAR(slopeBefore(track, 24), c.endSlope, 1e-3) << c.what;
        double previous = 0;
        for (double f = 0.25; f <= 24; f += 0.25) {
            const double v = vshot::numberAt(track, f);
            EXPECT_GT(v, previous) << c.what << ": not rising at frame " << f;
            previous = v;
        }
    }
    // Eased on one side only, the value lags (ease out) or leads (ease in) the line.
    Track out{{Key{0, {0, 0, 0}, {}, eased}, Key{24, {100, 0, 0}}}, false};
    Track in{{Key{0, {0, 0, 0}}, Key{24, {100, 0, 0}, eased, {}}}, false};
    EXPECT_LT(vshot::numberAt(out, 12), 50);
    EXPECT_GT(vshot::numberAt(in, 12), 50);
}

TEST(Keyframes, EasedVectorsShareOneTimeCurveAndKeepToTheStraightLine) {
    // Leaving at 10 units a frame along the line to [30, 40, 0]: 6 in x, 8 in y.
    const Track track{{Key{0, {0, 0, 5}, {}, vshot::easedSide(kDefaultInfluence, 10)},
                       Key{12, {30, 40, 5}, vshot::easedSide(), {}}},
                      false};
    const double h = 1e-6;
    const vshot::Value start = vshot::valueAt(track, h);
    EXPECT_NEAR(start[0] / h, 6, 1e-3);
    EXPECT_NEAR(start[1] / h, 8, 1e-3);
    for (double f : {1.0, 3.5, 6.0, 9.25, 11.9}) {
        const vshot::Value v = vshot::valueAt(track, f);
        EXPECT_NEAR(v[1], v[0] * 4 / 3, 1e-9) << "frame " << f;
        EXPECT_EQ(v[2], 5) << "frame " << f;
    }
    const vshot::Value before = vshot::valueAt(track, 12 - h), end = vshot::valueAt(track, 12);
    EXPECT_NEAR((end[0] - before[0]) / h, 0, 1e-3);
    EXPECT_NEAR((end[1] - before[1]) / h, 0, 1e-3);
}

TEST(Keyframes, AHeldKeyHoldsOnlyItsOwnSegment) {
    Track track{{Key{0, {0, 0, 0}}, Key{10, {100, 0, 0}}, Key{20, {0, 0, 0}}}, false};
    track.keys[1].hold = true;
    const Sample samples[] = {{5, 50}, {10, 100}, {15, 100}, {19.99, 100}, {20, 0}};
    for (const Sample& s : samples) EXPECT_NEAR(vshot::numberAt(track, s.frame), s.expected, 1e-9) << s.frame;
}

}  // namespace
