// The shell's own commands, called through the dispatch with the stand-in host's
// in-data: routing, global set-up and set-down, about, dynamic flags, failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/global_data.h"
#include "host/host.h"
#include "shell/dispatch.h"

using namespace vx;

namespace {

// Each test builds its own host, prepares it for a command, sends that command through run, and
// then reads the out-data, the host's call log and its balance of suites and handles. Set-down
// tests that need a record run set-up first on the same host, since the in-data's global_data
// comes from there. Tests that expect an empty log clear it after prepare, so that it covers the
// command alone. The constant holds the three bits that set-up must add to the out-flags.
constexpr A_long kGlobalOutFlags = (1L << 1) | (1L << 19) | (1L << 26);

// The last argument is null, so the commands sent here must work without it. Handlers write into
// the host's own out-data, which the tests read back afterwards.
PF_Err run(vhost::Host& host, PF_Cmd cmd) {
    return dispatchCommand(cmd, &host.inData(), &host.outData(), host.paramArray(), &host.outputWorld(), nullptr);
}

TEST(Dispatch, CommandsWithoutHandlerSucceedAndLeaveTheOutDataAlone) {
    // A command with a handler must be listed here, or it is held to the do-nothing check below.
    // Of the 41 numbers from 0 to 40 these seven are skipped, which leaves 34.
    const std::vector<PF_Cmd> answered = {0, 1, 3, 4, 11, 13, 18};
    for (PF_Cmd cmd = 0; cmd <= 40; ++cmd) {
        if (std::find(answered.begin(), answered.end(), cmd) != answered.end()) continue;
        SCOPED_TRACE("command " + std::to_string(cmd));
        vhost::Host host;
        host.prepare(cmd);
        // A non-zero pattern also exposes a write that merely clears a field.
        std::memset(&host.outData(), 0xA5, sizeof(PF_OutData));
        PF_OutData before;
        // Copied as raw bytes, padding included, so that memcmp can compare the whole struct.
        std::memcpy(&before, &host.outData(), sizeof before);
        host.clearCalls();
        EXPECT_EQ(run(host, cmd), PF_Err_NONE);
        EXPECT_EQ(std::memcmp(&before, &host.outData(), sizeof before), 0);
        EXPECT_TRUE(host.calls().empty());
    }
    // Far outside the table, both ways.
    for (PF_Cmd cmd : {-1, 1000, 0x7fffffff}) {
        // A negative number and numbers far past the end must end like an unanswered command:
        // success, with no byte changed.
        vhost::Host host;
        host.prepare(0);
        std::memset(&host.outData(), 0x5A, sizeof(PF_OutData));
        PF_OutData before;
        std::memcpy(&before, &host.outData(), sizeof before);
        EXPECT_EQ(run(host, cmd), PF_Err_NONE);
        EXPECT_EQ(std::memcmp(&before, &host.outData(), sizeof before), 0);
    }
}

TEST(Dispatch, AnsweredCommandsReachTheirHandlers) {
    struct Case {
        PF_Cmd cmd;
        const char* hostCall;  // what only that handler asks of the host
    };
    const Case cases[] = {
        {PF_Cmd_ABOUT, "strcpy"},
        {PF_Cmd_GLOBAL_SETUP, "host_new_handle"},
        {PF_Cmd_PARAMS_SETUP, "add_param"},
        {PF_Cmd_USER_CHANGED_PARAM, "AEGP_GetNewEffectForEffect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("command " + std::to_string(c.cmd));
        vhost::Host host;
        host.prepare(c.cmd);
        host.clearCalls();
        EXPECT_EQ(run(host, c.cmd), PF_Err_NONE);
        // The return code can't prove the routing, because an unanswered command succeeds as well.
        // The recorded host call does.
        EXPECT_FALSE(host.callsNamed(c.hostCall).empty());
    }
}

TEST(GlobalSetup, SetsVersionFlagsAndAZeroedLockedRecord) {
    vhost::Host host;
    host.prepare(PF_Cmd_GLOBAL_SETUP);
    host.outData().out_flags = 0x100;  // a bit the host set
    host.outData().out_flags2 = 0x40;  // replaced, not kept
    ASSERT_EQ(run(host, PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);

    const PF_OutData& out = host.outData();
    EXPECT_EQ(out.my_version, 0x00100001u);
    // Set-up ORs its bits in, so the host's 0x100 survives.
    EXPECT_EQ(out.out_flags, 0x100 | kGlobalOutFlags);
    // This field is assigned: had 7 been ORed in, the 0x40 set above would give 0x47.
    EXPECT_EQ(out.out_flags2, 7);
    ASSERT_NE(out.global_data, nullptr);
    // The handle is a pointer to a pointer, so one dereference gives the record.
    const GlobalData* global = static_cast<const GlobalData*>(*out.global_data);
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->offscreen, nullptr);
    EXPECT_EQ(global->offscreenDC, nullptr);
    EXPECT_EQ(global->renderContext, nullptr);
    EXPECT_NE(global->pluginId, 0);  // what the host handed out

    const auto allocations = host.callsNamed("host_new_handle");
    ASSERT_EQ(allocations.size(), 1u);
    EXPECT_EQ(allocations[0].args.at(0), int64_t(sizeof(GlobalData)));
    const auto registrations = host.callsNamed("AEGP_RegisterWithAEGP");
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations[0].text, "Voxtera");

    // The record stays locked until set-down; the suites go back now.
    const vhost::Balance b = host.balance();
    EXPECT_EQ(b.suitesAcquired, b.suitesReleased);
    EXPECT_EQ(b.handlesAllocated, 1);
    EXPECT_EQ(b.handlesLocked, 1);
    EXPECT_EQ(b.handlesUnlocked, 0);
    EXPECT_EQ(b.handlesDisposed, 0);
}

TEST(GlobalSetup, FailuresReturn512AndLeaveNothingBehind) {
    struct Case {
        const char* what;
        void (*fault)(vhost::Faults&);
    };
    const Case cases[] = {
        {"no handle", [](vhost::Faults& f) { f.handleFailAt = 1; }},
        {"no basic suite", [](vhost::Faults& f) { f.noBasicSuite = true; }},
        {"no handle suite", [](vhost::Faults& f) { f.refusedSuites.insert("PF Handle Suite"); }},
        {"no utility suite", [](vhost::Faults& f) { f.refusedSuites.insert("AEGP Utility Suite"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vhost::Host host;
        // The fault is set before prepare, so that both prepare and the command run under it.
        c.fault(host.faults());
        host.prepare(PF_Cmd_GLOBAL_SETUP);
        EXPECT_EQ(run(host, PF_Cmd_GLOBAL_SETUP), PF_Err_INTERNAL_STRUCT_DAMAGED);
        EXPECT_EQ(host.outData().global_data, nullptr);
        // Whatever was acquired before the failing step has to be given back, wherever in set-up
        // that step lies.
        EXPECT_TRUE(host.balance().even());
        // Registration must come after the steps that can fail here: even a refused handle
        // allocation leaves the plug-in unregistered.
        EXPECT_TRUE(host.callsNamed("AEGP_RegisterWithAEGP").empty());
    }
}

TEST(GlobalSetdown, FreesTheRecord) {
    vhost::Host host;
    host.prepare(PF_Cmd_GLOBAL_SETUP);
    ASSERT_EQ(run(host, PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    host.prepare(PF_Cmd_GLOBAL_SETDOWN);
    // Prepare has carried the handle from set-up's out-data to the in-data, where set-down looks
    // for it.
    ASSERT_NE(host.inData().global_data, nullptr);
    EXPECT_EQ(run(host, PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
    EXPECT_TRUE(host.balance().even());
    EXPECT_EQ(host.balance().handlesDisposed, 1);
}

TEST(GlobalSetdown, WithoutGlobalDataCallsNoHostService) {
    vhost::Host host;
    host.prepare(PF_Cmd_GLOBAL_SETDOWN);
    ASSERT_EQ(host.inData().global_data, nullptr);
    host.clearCalls();
    EXPECT_EQ(run(host, PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(host.calls().empty()) << host.calls().front().name;
}

TEST(GlobalSetdown, RefusedHandleSuiteGives512) {
    vhost::Host host;
    host.prepare(PF_Cmd_GLOBAL_SETUP);
    ASSERT_EQ(run(host, PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    // Refused only now, because set-up needs the same suite to succeed.
    host.faults().refusedSuites.insert("PF Handle Suite");
    host.prepare(PF_Cmd_GLOBAL_SETDOWN);
    EXPECT_EQ(run(host, PF_Cmd_GLOBAL_SETDOWN), PF_Err_INTERNAL_STRUCT_DAMAGED);
    const vhost::Balance b = host.balance();
    EXPECT_EQ(b.suitesAcquired, b.suitesReleased);
}

TEST(QueryDynamicFlags, AddsCameraAndLightsToWhatIsThere) {
    const struct {
        // The handler ORs in 6: 1 becomes 7, 0x10 becomes 0x16, 0 becomes 6, and 7 stays 7.
        A_long before, after;
    } cases[] = {{1, 7}, {0x10, 0x16}, {0, 6}, {7, 7}};
    for (const auto& c : cases) {
        vhost::Host host;
        host.prepare(PF_Cmd_QUERY_DYNAMIC_FLAGS);
        host.outData().out_flags2 = c.before;
        host.clearCalls();
        EXPECT_EQ(run(host, PF_Cmd_QUERY_DYNAMIC_FLAGS), PF_Err_NONE);
        EXPECT_EQ(host.outData().out_flags2, c.after) << "from " << c.before;
        EXPECT_TRUE(host.calls().empty());
    }
}

TEST(About, CopiesTheTextWithTheHostsStringCopy) {
    vhost::Host host;
    host.prepare(PF_Cmd_ABOUT);
    // Taken after prepare, so that the later comparison shows just what the command changed.
    PF_OutData before = host.outData();
    ASSERT_EQ(run(host, PF_Cmd_ABOUT), PF_Err_NONE);
    EXPECT_STREQ(host.outData().return_msg, "Voxtera  V2.01");
    const auto copies = host.callsNamed("strcpy");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].text, "Voxtera  V2.01");
    // Nothing else moved.
    std::memcpy(before.return_msg, host.outData().return_msg, sizeof before.return_msg);
    EXPECT_EQ(std::memcmp(&before, &host.outData(), sizeof before), 0);
}

}  // namespace
