// A stand-in host with the effect's controls registered, its global record set
// up, and the parameter array of a command at hand.
#pragma once

#include <gtest/gtest.h>

#include "host/host.h"
#include "params/effect_settings.h"
#include "shell/dispatch.h"

using namespace vx;

class RegisteredHost : public ::testing::Test {
protected:
    void SetUp() override {
        host.prepare(PF_Cmd_GLOBAL_SETUP);
        ASSERT_EQ(command(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
        host.prepare(PF_Cmd_PARAMS_SETUP);
        ASSERT_EQ(command(PF_Cmd_PARAMS_SETUP), PF_Err_NONE);
        host.clearCalls();
    }

    PF_Err command(PF_Cmd cmd) {
        return dispatchCommand(cmd, &host.inData(), &host.outData(), host.paramArray(), &host.outputWorld(),
                               nullptr);
    }

    // A snapshot of the parameter array at `time`.
    EffectSettings snapshotAt(A_long time = 0) {
        host.prepare(PF_Cmd_RENDER, time);
        EffectSettings settings = takeSnapshot(host.paramArray());
        return settings;
    }

    // Everything borrowed came back; only the global record stays out, locked.
    bool returnedAll() const {
        const vhost::Balance b = host.balance();
        return b.suitesAcquired == b.suitesReleased && b.streamsMade == b.streamsDisposed &&
               b.effectsMade == b.effectsDisposed && b.checkouts == b.checkins &&
               b.handlesAllocated - b.handlesDisposed == 1 && b.handlesLocked - b.handlesUnlocked == 1;
    }

    vhost::Host host;
};
