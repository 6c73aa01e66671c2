/*
 * Feeds numbered frames to a ReorderBuffer out of order and checks what its callback is given.
 * Positions count from 0, and a frame is handed on once all before it have been. The capacity
 * limits how far ahead of the next position a frame may lie, so callers ask accepts() before
 * put().
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "media/reorder_buffer.h"

namespace {

struct ReorderCase {
    const char* name;
    size_t capacity;
    std::vector<long long> arrivals;
};

const ReorderCase kCases[] = {
    {"InOrder", 1, {0, 1, 2, 3, 4}},
    {"Reversed", 5, {4, 3, 2, 1, 0}},
    {"Interleaved", 3, {1, 0, 2, 4, 3}},
    {"LateFirst", 4, {1, 2, 3, 0, 4, 5}},
};

class ReorderOrder : public ::testing::TestWithParam<ReorderCase> {};

TEST_P(ReorderOrder, HandsFramesOnInOrderHoldingNoMoreThanItsRoom) {
    const ReorderCase& c = GetParam();
    std::vector<long long> handed;
    vmedia::ReorderBuffer<int> buffer(c.capacity, [&](long long position, int&& frame) {
        // The value is ten times the position, so a frame handed on under another's number shows.
        EXPECT_EQ(frame, int(position) * 10);
        handed.push_back(position);
    });
    for (long long p : c.arrivals) {
        ASSERT_TRUE(buffer.accepts(p)) << p;
        buffer.put(p, int(p) * 10);
        EXPECT_LE(buffer.held(), c.capacity);
    }
    std::vector<long long> expected;
    for (size_t i = 0; i < c.arrivals.size(); ++i) expected.push_back((long long)i);
    EXPECT_EQ(handed, expected);
    EXPECT_EQ(buffer.held(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Video, ReorderOrder, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReorderBuffer, RefusesFramesBeyondItsRoomOrTwice) {
    std::vector<long long> handed;
    vmedia::ReorderBuffer<int> buffer(2, [&](long long p, int&&) { handed.push_back(p); });
    // Position 0 is due and there is room for two, so 0 and 1 fit and 2 does not. Once both are
    // handed on, 2 and 3 fit.
    EXPECT_FALSE(buffer.accepts(2));
    EXPECT_THROW(buffer.put(2, 0), std::logic_error);
    buffer.put(1, 0);
    EXPECT_THROW(buffer.put(1, 0), std::logic_error);
    buffer.put(0, 0);
    EXPECT_THROW(buffer.put(0, 0), std::logic_error);  // already handed on
    EXPECT_TRUE(buffer.accepts(3));
    EXPECT_EQ(handed, (std::vector<long long>{0, 1}));
}

}  // namespace
