#include <gtest/gtest.h>

#include "shot/keyframes.h"

namespace {

using vshot::Key;
using vshot::Track;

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

}  // namespace
