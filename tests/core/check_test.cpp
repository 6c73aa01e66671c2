/*
 * Pins both forms of the VX_DCHECK macros: without NDEBUG a false check prints its expression and
 * ends the process, with it the operands are not evaluated, so a build compiles just one of the
 * two groups.
 */
#include "core/check.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

#ifndef NDEBUG

// A failed check names the expression and shows both operands.
TEST(DebugCheck, AFailedCheckPrintsItsOperandsAndAborts) {
    const std::size_t used = 14, size = 10;
    const int stride = 7;
    // EXPECT_DEATH runs the check in a child process, so the test goes on. The pattern is a
    // regular expression, hence the escaped parentheses.
    EXPECT_DEATH(VX_DCHECK_LE(used, size), "check failed: used <= size \\(14 vs 10\\)");
    EXPECT_DEATH(VX_DCHECK_EQ(stride, 10), "check failed: stride == 10 \\(7 vs 10\\)");
    EXPECT_DEATH(VX_DCHECK(stride > 9), "check failed: stride > 9");
}

TEST(DebugCheck, HoldingChecksPass) {
    const struct {
        int a, b;
    } cases[] = {{1, 1}, {-3, -3}, {0, 0}};
    for (const auto& c : cases) {
        VX_DCHECK_EQ(c.a, c.b);
        VX_DCHECK_LE(c.a, c.b);
        VX_DCHECK_GE(c.a, c.b);
    }
    VX_DCHECK_LT(1, 2);
    VX_DCHECK_NE(1, 2);
    VX_DCHECK_GT(2, 1);
}

#else

// Compiled out: the operands are not even evaluated.
TEST(DebugCheck, ReleaseBuildsEvaluateNothing) {
    int evaluated = 0;
    VX_DCHECK_EQ(++evaluated, 5);
    VX_DCHECK(++evaluated == 7);
    EXPECT_EQ(evaluated, 0);
}

#endif

}  // namespace
