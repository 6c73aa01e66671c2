#include "render/pixel_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

using vx::runParts;
using vx::SharedPieces;

// Every piece done exactly once, whatever the number of parts sharing them.
TEST(SharedPieces, EachPieceRunsOnceOverAnyNumberOfParts) {
    const struct {
        int parts, pieces;
    } cases[] = {{1, 0}, {1, 1}, {1, 68}, {2, 1}, {4, 68}, {15, 7}, {15, 68}, {16, 1000}};
    for (const auto& c : cases) {
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(c.pieces));
        SharedPieces pieces(c.pieces, [&](int p) { runs[static_cast<std::size_t>(p)].fetch_add(1); });
        std::atomic<int> past{0};
        runParts(c.parts, [&](int) {
            pieces.finishAll();
            past.fetch_add(1);
        });
        EXPECT_EQ(past.load(), c.parts) << c.parts << " parts, " << c.pieces << " pieces";
        for (int p = 0; p < c.pieces; ++p)
            EXPECT_EQ(runs[static_cast<std::size_t>(p)].load(), 1) << "piece " << p << " of " << c.pieces;
    }
}

// With no thread to spare runParts runs parts one after another: the first
// does every piece and none waits on a part that has not started.
TEST(SharedPieces, PartsOneAfterAnotherFinish) {
    int done = 0;
    SharedPieces pieces(5, [&](int) { ++done; });
    for (int part = 0; part < 4; ++part) pieces.finishAll();
    EXPECT_EQ(done, 5);
}

// A piece that throws ends its part; the others still end and the failure comes back.
TEST(SharedPieces, AFailingPieceEndsEveryPart) {
    SharedPieces pieces(40, [](int p) {
        if (p == 3) throw std::runtime_error("piece 3");
    });
    EXPECT_THROW(runParts(6, [&](int) { pieces.finishAll(); }), std::runtime_error);
}

}  // namespace
