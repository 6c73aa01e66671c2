// A pass cut short by an interrupt or a failed allocation leaves nothing behind.
#include <gtest/gtest.h>

#include <string>

#include "scene/driver_field.h"
#include "scene_fixture.h"
#include "tests/choice_printers.h"

using namespace vx;

namespace {

// Runs whole passes through build while the host interrupts them or refuses a resource, and checks
// that everything borrowed has gone back. subFrameSettings starts the render and moves the time
// on, so each test calls it first, then notes the host's balance, runs build and passes the
// difference to expectTornDown. The last test is the counterpart: a pass that completes also
// returns its loans but keeps its context and time.
class SceneAbort : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        vhost::Image source(30, 20, argb(255, 200, 100, 50));
        useLayer(kLayerToUseParam, source);
        // With the source above this makes two layers to borrow, which is where the checkout
        // counts of 2 in the tests come from.
        useLayer(kDriverLayerParam, vhost::Image(8, 8, argb(255, 90, 90, 90)));
    }

    // A sub-frame's pass: in-data's time has moved on from the frame's.
    EffectSettings subFrameSettings(ObjectType objectType) {
        startRender(300);
        // Moved off frameTime so that the time check in expectTornDown can tell whether an ended
        // pass put it back.
        host.inData().current_time = frameTime + 33;
        EffectSettings s = settings();
        s.objectType = objectType;
        // The driver layer and the copies are both switched on so that a full pass goes through
        // all four checkpoints.
        s.enableLayerDriver = 1;
        s.enableDuplicate = 1;
        s.sphereXDownsample = s.sphereYDownsample = 5.0f;
        return s;
    }

    // Everything an ended pass must have given back.
    void expectTornDown(const BalanceDelta& balance, const std::string& what) {
        EXPECT_EQ(wglGetCurrentContext(), previousContext) << what;
        EXPECT_EQ(wglGetCurrentDC(), previousDC) << what;
        EXPECT_EQ(global().renderContext, nullptr) << what;
        EXPECT_EQ(global().offscreen, nullptr) << what;
        EXPECT_EQ(global().offscreenDC, nullptr) << what;
        EXPECT_TRUE(balance.even()) << what << ": a handle, suite or parameter is still out";
        EXPECT_EQ(host.inData().current_time, frameTime) << what;
    }
};

TEST_F(SceneAbort, AnInterruptAtEachCheckpointEndsThePassAndTearsDown) {
    // Checkpoint 60 is repeated across object types, since each is emitted by different code. The
    // 5 makes the point sizes follow the driver.
    const struct {
        A_long checkpoint;
        ObjectType objectType;
        float driverToPointSize;
    } cases[] = {
        {14, ObjectType::Point, 0},  {47, ObjectType::Point, 0}, {60, ObjectType::Point, 0}, {60, ObjectType::Point, 5}, {60, ObjectType::Sphere, 0},
        {60, ObjectType::Surface, 0}, {60, ObjectType::Grid, 0}, {90, ObjectType::Point, 0},  {90, ObjectType::Sphere, 0},
    };
    for (const auto& c : cases) {
        const std::string what = "checkpoint " + std::to_string(c.checkpoint) + " type " + std::to_string(choiceNumber(c.objectType));
        EffectSettings s = subFrameSettings(c.objectType);
        s.applyDriverToPointSize = c.driverToPointSize;
        int asked = 0;
        host.onProgress = [&](A_long current, A_long total) -> PF_Err {
            EXPECT_EQ(total, 100);
            // Zero at the other checkpoints lets the pass run on to the one under test.
            if (current != c.checkpoint) return PF_Err_NONE;
            ++asked;
            return PF_Interrupt_CANCEL;
        };
        const vhost::Balance before = host.balance();
        EXPECT_EQ(build(s), PF_Interrupt_CANCEL) << what;
        EXPECT_EQ(asked, 1) << what << ": the pass stops at the first nonzero answer";
        // Holds for checkpoint 14 too, so both layers have been checked out before the first
        // report.
        EXPECT_EQ((BalanceDelta{before, host.balance()}.checkouts()), 2) << what;
        expectTornDown(BalanceDelta{before, host.balance()}, what);
        // The callback refers to asked and c, which end with this iteration, so it must not stay
        // installed.
        host.onProgress = nullptr;
    }
}

TEST_F(SceneAbort, AnyNonzeroAnswerIsPassedBack) {
    EffectSettings s = subFrameSettings(ObjectType::Point);
    // 7 is simply a nonzero value other than the cancel code, which shows that build hands back
    // the answer itself.
    host.onProgress = [](A_long current, A_long) -> PF_Err { return current == 47 ? 7 : PF_Err_NONE; };
    const vhost::Balance before = host.balance();
    EXPECT_EQ(build(s), 7);
    expectTornDown(BalanceDelta{before, host.balance()}, "code 7");
}

TEST_F(SceneAbort, ACellBufferTheHostWillNotGiveFailsWith512) {
    EffectSettings s = subFrameSettings(ObjectType::Point);
    // Picks the next handle request: if two were made so far, the third fails. The count is taken
    // after subFrameSettings so that requests made while starting the render are included.
    host.faults().handleFailAt = static_cast<int>(host.callsNamed("host_new_handle").size()) + 1;
    const vhost::Balance before = host.balance();
    EXPECT_EQ(build(s), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(host.callsNamed("progress").size(), 0u) << "no stage after the allocation ran";
    expectTornDown(BalanceDelta{before, host.balance()}, "failed allocation");
}

TEST_F(SceneAbort, ARefusedHandleSuiteFailsWith512) {
    EffectSettings s = subFrameSettings(ObjectType::Point);
    host.faults().refusedSuites = {"PF Handle Suite"};
    const vhost::Balance before = host.balance();
    EXPECT_EQ(build(s), PF_Err_INTERNAL_STRUCT_DAMAGED);
    // Lifted as soon as build returns, so the refusal covers the pass alone.
    host.faults().refusedSuites.clear();
    expectTornDown(BalanceDelta{before, host.balance()}, "refused suite");
}

TEST_F(SceneAbort, ACompletedPassKeepsTheContextAndReturnsWhatItBorrowed) {
    EffectSettings s = subFrameSettings(ObjectType::Sphere);
    const A_long subFrameTime = host.inData().current_time;
    const vhost::Balance before = host.balance();
    // Fatal on failure, as the checks below describe a completed pass.
    ASSERT_EQ(build(s), PF_Err_NONE);
    EXPECT_EQ(wglGetCurrentContext(), global().renderContext);
    EXPECT_NE(global().offscreen, nullptr);
    // Unlike an aborted pass, a completed one leaves the time at the sub-frame.
    EXPECT_EQ(host.inData().current_time, subFrameTime);
    const BalanceDelta balance{before, host.balance()};
    EXPECT_TRUE(balance.even());
    EXPECT_EQ(balance.checkouts(), 2);
    EXPECT_EQ(balance.handles(), 1) << "one cell buffer per pass";
    EXPECT_FLOAT_EQ(focalDistance, s.focalDistance);
    EXPECT_FLOAT_EQ(aperture, s.aperture);

    // Both layers were checked out at the sub-frame's time and went back.
    int atSubFrame = 0;
    for (const vhost::Call& call : host.callsNamed("checkout_param"))
        if ((call.args[0] == kLayerToUseParam || call.args[0] == kDriverLayerParam) && call.args[1] == subFrameTime && call.args[2] == 0)
            ++atSubFrame;
    EXPECT_EQ(atSubFrame, 2);
    // The progress checkpoints come in order: driver done, sampled, emitted, copies.
    std::vector<int64_t> order;
    for (const vhost::Call& call : host.callsNamed("progress"))
        if (order.empty() || order.back() != call.args[0]) order.push_back(call.args[0]);
    EXPECT_EQ(order, (std::vector<int64_t>{14, 47, 60, 90}));
}

}  // namespace
