// Checking all value controls out at another time and back in.
#include <gtest/gtest.h>

#include <cstring>

#include "hostapi/fixed_point.h"
#include "params/controls.h"
#include "params_fixture.h"

using namespace vx;

namespace {

using Checkout = RegisteredHost;

// Compares the record's whole object representation, padding included, so with a memset fill
// beforehand a single stray byte written anywhere in a record shows up.
bool allBytes(const PF_ParamDef& def, uint8_t byte) {
    const auto* p = reinterpret_cast<const uint8_t*>(&def);
    for (size_t i = 0; i < sizeof def; ++i)
        if (p[i] != byte) return false;
    return true;
}

TEST_F(Checkout, ExactlyIndices1To164WithTheInDatasTimes) {
    // The animated value is ten times the time in seconds, so the value that comes back reveals
    // which time the host was asked for.
    host.setAnimator(controlIndexOf("anchorX"), [](PF_ParamDef& def, double seconds) { def.u.fd.value = fixedFromDouble(seconds * 10); });
    host.prepare(PF_Cmd_RENDER);
    SlotArray slots;
    initSlotArray(slots);
    // The fill has to follow initSlotArray, which zeroes the records. After it, a record still
    // holding 0xAB throughout is one that the checkout never wrote.
    for (PF_ParamDef& record : slots.records) std::memset(&record, 0xAB, sizeof record);
    PF_InData& in = host.inData();
    // 4500 units at a scale of 3000 per second is 1.5 s, which the animator turns into 15.0.
    in.current_time = 4500;
    in.local_time_step = 50;  // not time_step
    in.time_scale = 3000;
    host.clearCalls();

    checkoutAllParams(&in, slots.refs);

    const auto calls = host.callsNamed("checkout_param");
    ASSERT_EQ(calls.size(), 164u);
    for (int i = 0; i < 164; ++i) {
        EXPECT_EQ(calls[size_t(i)].args, (std::vector<int64_t>{i + 1, 4500, 50, 3000}));
    }
    // Slot 0 and the slots past kLastValueParam lie outside the checked-out range 1 to 164, so
    // they must keep the fill.
    EXPECT_TRUE(allBytes(slots.records[0], 0xAB));
    EXPECT_TRUE(allBytes(slots.records[kLastValueParam + 1], 0xAB));
    EXPECT_TRUE(allBytes(slots.records[kParamCount - 1], 0xAB));
    // The host's value at 1.5 s, not at the command's time.
    EXPECT_EQ(slots.records[controlIndexOf("anchorX")].u.fd.value, 15 * kFixedOne);
    EXPECT_EQ(slots.records[kObjectTypeParam].u.pd.value, choiceNumber(ObjectType::Point));

    const EffectSettings s = takeSnapshot(slots.refs);
    EXPECT_FLOAT_EQ(s.anchorX, 15.0f);
    // The layer fields point into the slot array itself, so the slots must outlive the snapshot.
    EXPECT_EQ(s.layerToUse, &slots.records[kLayerToUseParam].u.ld);
    EXPECT_EQ(s.driverLayerToUse, &slots.records[kDriverLayerParam].u.ld);

    host.clearCalls();
    checkinAllParams(&in, slots.refs);
    const auto checkins = host.callsNamed("checkin_param");
    ASSERT_EQ(checkins.size(), 164u);
    for (int i = 0; i < 164; ++i) EXPECT_EQ(checkins[size_t(i)].args.at(0), i + 1);
    EXPECT_TRUE(returnedAll());
    // Checking in must leave the slots outside the range alone as well.
    EXPECT_TRUE(allBytes(slots.records[0], 0xAB));
    EXPECT_TRUE(allBytes(slots.records[kParamCount - 1], 0xAB));
}

TEST(CheckoutRefused, RecordsTheHostDidNotFillStayCleared) {
    vhost::Host host;  // nothing registered: every checkout is refused
    host.prepare(PF_Cmd_RENDER);
    SlotArray slots;
    initSlotArray(slots);
    for (PF_ParamDef& record : slots.records) std::memset(&record, 0xCD, sizeof record);
    checkoutAllParams(&host.inData(), slots.refs);
    EXPECT_EQ(host.callsNamed("checkout_param").size(), 164u);
    // The 0xCD fill is gone although the host refused, so a refused checkout leaves a zeroed
    // record and not old bytes.
    for (int index = kObjectTypeParam; index <= kLastValueParam; ++index) EXPECT_TRUE(allBytes(slots.records[index], 0)) << index;
    EXPECT_TRUE(allBytes(slots.records[kLastValueParam + 1], 0xCD));

    EffectSettings s = takeSnapshot(slots.refs);
    // Popup choices count from 1, so a zeroed record gives an object type that matches no menu
    // entry.
    EXPECT_EQ(choiceNumber(s.objectType), 0);
    EXPECT_EQ(s.pointXDownsample, 0.0f);
    EXPECT_EQ(s.layerToUse->data, nullptr);
}

TEST(SlotArray, EveryEntryRefersToItsOwnClearedRecord) {
    SlotArray slots;
    // Filling with a non-zero pattern first proves that the zeros and the references come from
    // initSlotArray and not from fresh stack memory.
    std::memset(&slots, 0xEE, sizeof slots);
    initSlotArray(slots);
    for (int i = 0; i < kParamCount; ++i) {
        EXPECT_EQ(slots.refs[i], &slots.records[i]);
        EXPECT_TRUE(allBytes(slots.records[i], 0));
    }
}

}  // namespace
