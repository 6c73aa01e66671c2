// The basic suite, the handle suite and the world copy as an effect sees them.
#include <gtest/gtest.h>

#include "host/host.h"
#include "tests/host/host_test_support.h"

using vhost::Host;

namespace {

// A marker that is only compared, never followed. Being neither null nor a real suite, it shows
// whether a refused call wrote anything to the out pointer, even a null.
const void* const kUntouched = reinterpret_cast<const void*>(0x1234);

struct SuiteCase {
    const char* name;
    int32_t version;
    bool served;
};

// The refused entries are near misses: a neighbouring version, lower case, a trailing space, an
// empty name. They would slip through if names were compared loosely or versions by range.
const SuiteCase kSuiteCases[] = {
    {"PF Handle Suite", 1, true},           {"PF World Transform Suite", 1, true},
    {"AEGP Utility Suite", 5, true},        {"AEGP PF Interface Suite", 1, true},
    {"AEGP Stream Suite", 4, true},         {"AEGP Effect Suite", 1, true},
    {"AEGP Dynamic Stream Suite", 3, true}, {"AEGP Layer Suite", 8, true},
    {"AEGP Light Suite", 2, true},          {"PF Handle Suite", 2, false},
    {"AEGP Utility Suite", 4, false},       {"AEGP Layer Suite", 7, false},
    {"pf handle suite", 1, false},          {"PF Handle Suite ", 1, false},
    {"PF Iterate8 Suite", 1, false},        {"", 1, false},
};

}  // namespace

TEST(HostSuites, ServedByExactNameAndVersionOnly) {
    Host host;
    host.prepare(PF_Cmd_RENDER);
    SPBasicSuite* basic = host.inData().pica_basicP;
    ASSERT_NE(basic, nullptr);
    int served = 0;
    for (const SuiteCase& c : kSuiteCases) {
        // Set afresh for every case, so a suite from the case before cannot pass for an answer.
        const void* suite = kUntouched;
        const SPErr err = basic->AcquireSuite(c.name, c.version, &suite);
        if (c.served) {
            ++served;
            EXPECT_EQ(err, kSPNoError) << c.name << " " << c.version;
            EXPECT_NE(suite, kUntouched) << c.name;
            EXPECT_NE(suite, nullptr) << c.name;
            EXPECT_EQ(basic->ReleaseSuite(c.name, c.version), kSPNoError);
        } else {
            EXPECT_EQ(err, kSPSuiteNotFoundError) << c.name << " " << c.version;
            EXPECT_EQ(suite, kUntouched) << c.name;
        }
    }
    // Refused requests leave the balance alone; counting them would make it uneven with nothing to
    // release.
    EXPECT_EQ(host.balance().suitesAcquired, served);
    EXPECT_EQ(host.balance().suitesReleased, served);
    const auto acquires = host.callsNamed("AcquireSuite");
    // The record, by contrast, holds every request, refused ones too, in the order of the table.
    ASSERT_EQ(acquires.size(), std::size(kSuiteCases));
    EXPECT_EQ(acquires[1].text, "PF World Transform Suite");
    EXPECT_EQ(acquires[1].args, std::vector<int64_t>{1});
}

TEST(HostSuites, RefusedSuitesAndMissingBasicSuite) {
    Host host;
    // This name and version are served in the test above, so the refusal here comes from the fault
    // alone. The light suite below shows that other suites stay available.
    host.faults().refusedSuites.insert("AEGP Layer Suite");
    host.prepare(PF_Cmd_RENDER);
    const void* suite = kUntouched;
    EXPECT_EQ(host.inData().pica_basicP->AcquireSuite("AEGP Layer Suite", 8, &suite), kSPSuiteNotFoundError);
    EXPECT_EQ(suite, kUntouched);
    EXPECT_NE(acquireSuite<AEGP_LightSuite2>(host, "AEGP Light Suite", 2), nullptr);
    EXPECT_FALSE(host.balance().even());  // the light suite is still out

    host.faults().noBasicSuite = true;
    // The in data is filled in by prepare, so the fault is set first and shows after this call.
    host.prepare(PF_Cmd_RENDER);
    EXPECT_EQ(host.inData().pica_basicP, nullptr);
}

TEST(HostHandles, BlocksOfTheRequestedSizeAndAnEvenBalance) {
    Host host;
    host.prepare(PF_Cmd_RENDER);
    auto* suite = acquireSuite<PF_HandleSuite1>(host, kPFHandleSuite, kPFHandleSuiteVersion1);
    ASSERT_NE(suite, nullptr);
    // A request for no bytes still has to give a real handle with a block that can be locked.
    for (A_u_longlong size : {A_u_longlong(0), A_u_longlong(1), A_u_longlong(48 * 1000)}) {
        PF_Handle handle = suite->host_new_handle(size);
        ASSERT_NE(handle, nullptr) << size;
        EXPECT_GE(suite->host_get_handle_size(handle), size);
        auto* block = static_cast<unsigned char*>(suite->host_lock_handle(handle));
        // Locking gives the very block the handle points to, so an effect may reach its data
        // either way.
        ASSERT_EQ(block, *handle);
        // Writes the full requested size, so a block that is too small can be noticed by a memory
        // checker.
        std::memset(block, 0xAB, size);
        suite->host_unlock_handle(handle);
        suite->host_dispose_handle(handle);
    }
    host.inData().pica_basicP->ReleaseSuite(kPFHandleSuite, kPFHandleSuiteVersion1);
    const vhost::Balance balance = host.balance();
    EXPECT_EQ(balance.handlesAllocated, 3);
    EXPECT_EQ(balance.handlesLocked, 3);
    EXPECT_TRUE(balance.even());

    // One handle still out is enough to make the balance uneven.
    PF_Handle leaked = suite->host_new_handle(16);
    EXPECT_FALSE(host.balance().even());
    suite->host_dispose_handle(leaked);
}

TEST(HostHandles, FailingAllocationsGiveNoHandle) {
    Host host;
    host.prepare(PF_Cmd_RENDER);
    auto* suite = acquireSuite<PF_HandleSuite1>(host, kPFHandleSuite, kPFHandleSuiteVersion1);
    // Only the second allocation fails; the third must work again, as the fault does not last.
    host.faults().handleFailAt = 2;
    PF_Handle first = suite->host_new_handle(8);
    PF_Handle second = suite->host_new_handle(8);
    PF_Handle third = suite->host_new_handle(8);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    EXPECT_EQ(suite->host_new_handle(A_u_longlong(1) << 40), nullptr);      // more than any host gives
    // Adding anything to the largest size for bookkeeping would wrap to a small number, and the
    // small allocation would then succeed.
    EXPECT_EQ(suite->host_new_handle(~A_u_longlong(0)), nullptr);           // a wrapped size
    // Only the first and third count as loans, while all five requests are recorded.
    EXPECT_EQ(host.balance().handlesAllocated, 2);
    ASSERT_EQ(host.callsNamed("host_new_handle").size(), 5u);
    EXPECT_EQ(host.callsNamed("host_new_handle")[3].args, std::vector<int64_t>{int64_t(1) << 40});
    suite->host_dispose_handle(first);
    suite->host_dispose_handle(third);
}

// A frame's large blocks come back for the next frame's requests of about
// their size; the next frame then touches no fresh pages.
TEST(HostHandles, LargeBlocksGivenBackServeTheNextRequestsOfTheirSize) {
    constexpr A_u_longlong kMB = A_u_longlong(1) << 20;
    struct Case {
        const char* what;
        A_u_longlong first, second;
        bool same;
    };
    // A freed block is taken again when the request fits and needs at least about half of it: 12
    // of 20 MB reuses the block, 19 of 40 MB does not. One byte over 21 MB cannot fit in a block
    // made for 20.
    const Case cases[] = {
        {"the same size again", 20 * kMB, 20 * kMB, true},
        {"a little smaller", 20 * kMB, 12 * kMB, true},
        {"larger", 20 * kMB, 21 * kMB + 1, false},
        {"under half of it", 40 * kMB, 19 * kMB, false},
    };
    for (const Case& c : cases) {
        Host host;
        host.prepare(PF_Cmd_RENDER);
        auto* suite = acquireSuite<PF_HandleSuite1>(host, kPFHandleSuite, kPFHandleSuiteVersion1);
        PF_Handle first = suite->host_new_handle(c.first);
        // Kept before the handle is disposed of, since the handle may not be read afterwards. From
        // then on the address is only compared.
        void* firstBlock = *first;
        std::memset(firstBlock, 0x5A, size_t(c.first));
        suite->host_dispose_handle(first);
        PF_Handle second = suite->host_new_handle(c.second);
        ASSERT_NE(second, nullptr) << c.what;
        EXPECT_EQ(*second == firstBlock, c.same) << c.what;
        // A reused block has to hold the new size in full, whatever its earlier use.
        std::memset(*second, 0, size_t(c.second));  // the whole size is usable
        EXPECT_GE(suite->host_get_handle_size(second), c.second) << c.what;
        suite->host_dispose_handle(second);
        host.inData().pica_basicP->ReleaseSuite(kPFHandleSuite, kPFHandleSuiteVersion1);
        EXPECT_TRUE(host.balance().even()) << c.what;
    }
}

// Turning the record off must change only the record: faults still count their calls, and loans
// are still balanced.
TEST(HostRecord, OffRecordsNothingYetBalanceAndFaultsStillCount) {
    Host host;
    host.recordCalls(false);
    host.prepare(PF_Cmd_RENDER);
    auto* suite = acquireSuite<PF_HandleSuite1>(host, kPFHandleSuite, kPFHandleSuiteVersion1);
    host.faults().handleFailAt = 2;
    // Counts as the first allocation even though no record of it is kept.
    PF_Handle first = suite->host_new_handle(8);
    EXPECT_EQ(suite->host_new_handle(8), nullptr);  // the second call fails, counted without a record
    suite->host_dispose_handle(first);
    host.inData().pica_basicP->ReleaseSuite(kPFHandleSuite, kPFHandleSuiteVersion1);
    EXPECT_TRUE(host.calls().empty());
    EXPECT_EQ(host.balance().handlesAllocated, 1);
    EXPECT_TRUE(host.balance().even());

    host.recordCalls(true);
    PF_Handle again = suite->host_new_handle(16);
    suite->host_dispose_handle(again);
    // Only the call made after recording was turned on is here; the earlier ones are not added
    // later.
    ASSERT_EQ(host.callsNamed("host_new_handle").size(), 1u);
    EXPECT_EQ(host.callsNamed("host_new_handle")[0].args, std::vector<int64_t>{16});
}

namespace {

struct CopyCase {
    int srcWidth, srcHeight, dstWidth, dstHeight;
};

// A world with `guard` rows of spare bytes after it, every byte set to `fill`.
struct TestWorld {
    std::vector<uint8_t> bytes;
    PF_LayerDef ld{};
    TestWorld(int width, int height, uint8_t fill) {
        ld.width = width;
        ld.height = height;
        ld.rowbytes = width * 4 + 12;  // a stride other than width * 4
        // One row more than the picture has, so a copy that runs past the last row changes bytes
        // the test can see.
        bytes.assign(size_t(ld.rowbytes) * size_t(height + 1), fill);
        // Points into this object's own vector, so a copied TestWorld would still refer to the
        // bytes of the one it came from.
        ld.data = reinterpret_cast<PF_Pixel*>(bytes.data());
    }
    PF_Pixel& at(int x, int y) { return reinterpret_cast<PF_Pixel*>(bytes.data() + size_t(y) * size_t(ld.rowbytes))[x]; }
};

}  // namespace

TEST(HostWorldCopy, CopiesTheOverlapAndNeverOverruns) {
    // The large ones are copied in bands on threads.
    const CopyCase cases[] = {{4, 3, 4, 3}, {6, 5, 3, 2}, {2, 2, 5, 4}, {7, 1, 1, 7}, {1100, 700, 1100, 700},
                              {1100, 700, 900, 800}};
    Host host;
    host.prepare(PF_Cmd_RENDER);
    auto* suite = acquireSuite<PF_WorldTransformSuite1>(host, kPFWorldTransformSuite, kPFWorldTransformSuiteVersion1);
    ASSERT_NE(suite, nullptr);
    for (const CopyCase& c : cases) {
        TestWorld src(c.srcWidth, c.srcHeight, 0);
        for (int y = 0; y < c.srcHeight; ++y)
            for (int x = 0; x < c.srcWidth; ++x) src.at(x, y) = codedPixel(x, y, 1);
        // Filled with a value of its own, so every byte the copy should leave alone can be
        // recognised, including row padding and the spare row.
        TestWorld dst(c.dstWidth, c.dstHeight, 0xEE);
        ASSERT_EQ(suite->copy(host.inData().effect_ref, &src.ld, &dst.ld, nullptr, nullptr), PF_Err_NONE);
        const auto* raw = dst.bytes.data();
        for (size_t i = 0; i < dst.bytes.size(); ++i) {
            // Turns a byte offset back into row and column. With a target 3 wide the stride is 24,
            // so byte 12 falls on column 3, beyond the picture, and must still be 0xEE. The spare
            // row has y equal to the height and is left out in the same way.
            const int y = int(i / size_t(dst.ld.rowbytes));
            const int x = int(i % size_t(dst.ld.rowbytes)) / 4;
            const bool copied = y < c.srcHeight && y < c.dstHeight && x < c.srcWidth && x < c.dstWidth;
            if (copied) {
                const PF_Pixel expected = codedPixel(x, y, 1);
                // Compares the whole pixel, alpha included. Both sides wrap at 256 alike, so the
                // large pictures can be checked too.
                EXPECT_EQ(0, std::memcmp(&dst.at(x, y), &expected, 4)) << x << "," << y;
            } else {
                EXPECT_EQ(raw[i], 0xEE) << "byte " << i << " of " << c.dstWidth << "x" << c.dstHeight;
            }
        }
    }
}
