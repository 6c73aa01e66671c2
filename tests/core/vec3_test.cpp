/*
 * Tests three vector helpers on tables of inputs and expected results: scaling to unit length, the
 * unit cross product and the absolute value. The tables lean on zero, parallel, huge and tiny
 * inputs, where a plain single precision formula would go wrong.
 */
#include "core/vec3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vx;

namespace {

// EXPECT_FLOAT_EQ allows a few units in the last place and takes 0 and -0 as equal, so a zero's
// sign in a cross product does not matter.
void expectVec3(const Vec3& actual, const Vec3& expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

struct NormalizeCase {
    Vec3 in;
    Vec3 out;
};

TEST(NormalizeVec3, ScalesToUnitLengthAndLeavesZeroAlone) {
    // Its square is zero in single precision, so a length summed in float would make this vector
    // look like the zero vector.
    const float tiny = std::numeric_limits<float>::denorm_min();
    const NormalizeCase cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{3, 0, 4}, {0.6f, 0, 0.8f}},
        {{0, -5, 0}, {0, -1, 0}},
        {{1, 1, 1}, {0.57735027f, 0.57735027f, 0.57735027f}},
        // Squares overflow single precision; the sum must not.
        {{3e30f, 0, 4e30f}, {0.6f, 0, 0.8f}},
        // A short but non-zero vector is still divided by its own length.
        {{1e-20f, 0, 0}, {1, 0, 0}},
        {{0, 0, tiny}, {0, 0, 1}},
    };
    for (const NormalizeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.x << ", " << c.in.y << ", " << c.in.z);
        Vec3 v = c.in;
        Vec3& result = normalizeVec3(v);
        EXPECT_EQ(&result, &v);
        expectVec3(v, c.out);
    }
}

struct CrossCase {
    Vec3 a, b;
    Vec3 out;
};

TEST(CrossNormalized, GivesTheUnitNormalInInputOrder) {
    // For the third row the raw product is (0, 2*3, 0) = (0, 6, 0), scaled to (0, 1, 0).
    const CrossCase cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 2}, {3, 0, 0}, {0, 1, 0}},
        {{1, 2, 3}, {2, 4, 6}, {0, 0, 0}},  // parallel
        {{1, 2, 3}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const CrossCase& c : cases) {
        // Filled with 9s so that the zeros expected for parallel inputs must have been written.
        Vec3 out{9, 9, 9};
        Vec3& result = crossNormalized(c.a, c.b, out);
        EXPECT_EQ(&result, &out);
        expectVec3(out, c.out);
    }
}

TEST(AbsoluteValue, NegatesOnlyValuesBelowZero) {
    EXPECT_EQ(absoluteValue(-2.5f), 2.5f);
    EXPECT_EQ(absoluteValue(2.5f), 2.5f);
    EXPECT_EQ(absoluteValue(0.0f), 0.0f);
    EXPECT_EQ(absoluteValue(-std::numeric_limits<float>::infinity()), std::numeric_limits<float>::infinity());
    const float negativeZero = absoluteValue(-0.0f);
    // -0.0f is not below zero, so it comes back unchanged with its sign bit; std::fabs would clear
    // it.
    EXPECT_TRUE(std::signbit(negativeZero));
    EXPECT_TRUE(std::isnan(absoluteValue(std::nanf(""))));
}

}  // namespace
