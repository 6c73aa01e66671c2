// In-data, parameter registration, checkout of values and layers, progress.
#include <gtest/gtest.h>

#include <cmath>

#include "host/host.h"
#include "tests/host/host_test_support.h"

using vhost::Host;

namespace {

// Registers at index -1, which appends. The definition is a copy that dies on return, so whatever
// the tests later find in definitions() must be the host's own.
PF_Err addParam(Host& host, PF_ParamDef def) {
    return host.inData().inter.add_param(host.inData().effect_ref, -1, &def);
}

}  // namespace

TEST(HostInData, TimeBaseSizeAndShutter) {
    // The scale is the rate times 100, so a frame lasts 100 units at each of these rates: 29.97
    // gives 2997, and ten frames last 1000. The angle is a 16.16 fraction of a full turn: 90 of
    // 360 degrees is 0.25, or 0x4000. Without motion blur it is 0.
    struct Case {
        double rate;
        bool blur;
        double shutter;
        A_u_long scale;
        PF_Fixed angle;
    };
    const Case cases[] = {{30, false, 180, 3000, 0}, {29.97, true, 180, 2997, 0x8000}, {25, true, 90, 2500, 0x4000},
                          {24, true, 360, 2400, 0x10000}};
    for (const Case& c : cases) {
        Host host;
        host.composition().frameRate = c.rate;
        host.composition().motionBlur = c.blur;
        host.composition().shutterAngle = c.shutter;
        host.composition().durationFrames = 10;
        host.prepare(PF_Cmd_RENDER, 500, 1, 3);
        const PF_InData& in = host.inData();
        EXPECT_EQ(in.time_scale, c.scale);
        EXPECT_EQ(in.shutter_angle, c.angle);
        EXPECT_EQ(in.current_time, 500);
        EXPECT_EQ(in.time_step, 100);
        EXPECT_EQ(in.local_time_step, 100);
        EXPECT_EQ(in.total_time, 1000);
        EXPECT_EQ(in.width, 720);  // no effect layer: the composition's size
        EXPECT_EQ(in.downsample_y.den, 3u);
        EXPECT_EQ(host.outputWorld().width, 720);
        // Only the output world is divided. The factors are 1 across and 3 down, so its width
        // stays 720.
        EXPECT_EQ(host.outputWorld().height, 160);
    }
}

TEST(HostParams, NthAddParamFailsAndIsNotKept) {
    Host host;
    // Calls are counted from 1, and only this one fails; the fourth succeeds again.
    host.faults().addParamFailAt = 3;
    host.faults().addParamCode = PF_Err_OUT_OF_MEMORY;
    host.prepare(PF_Cmd_PARAMS_SETUP);
    const PF_Err expected[] = {PF_Err_NONE, PF_Err_NONE, PF_Err_OUT_OF_MEMORY, PF_Err_NONE};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(addParam(host, sliderDefinition(i + 1)), expected[i]) << i;
    ASSERT_EQ(host.definitions().size(), 4u);  // the input layer and three
    // The slider worth 3 was refused, so the one worth 4 moved up to index 3, stored as 16.16
    // fixed point.
    EXPECT_EQ(host.definitions()[3].u.fd.value, 4 << 16);
    PF_ParamDef def = sliderDefinition(9);
    // An index past the end is refused without touching the list, yet the call is still recorded,
    // which makes five below.
    EXPECT_EQ(host.inData().inter.add_param(host.inData().effect_ref, 5, &def), PF_Err_INVALID_INDEX);
    EXPECT_EQ(host.definitions().size(), 4u);
    EXPECT_EQ(host.callsNamed("add_param").size(), 5u);
}

TEST(HostParams, ValuesAreStoredAndAnimated) {
    Host host;
    host.prepare(PF_Cmd_PARAMS_SETUP);
    ASSERT_EQ(addParam(host, sliderDefinition(2)), PF_Err_NONE);
    host.setFixed(1, -623.5);
    host.prepare(PF_Cmd_RENDER);
    // Negative values are two's complement 16.16: 0xFD90 is -624, and 0x8000 adds a half, giving
    // -623.5.
    EXPECT_EQ(host.paramArray()[1]->u.fd.value, PF_Fixed(0xFD908000));
    EXPECT_EQ(host.definitions()[1].u.fd.value, 2 << 16);  // the registered default stays as it was
    // The animator takes over from the value set above: at time 0 the parameter reads 0, no longer
    // -623.5.
    host.setAnimator(1, [](PF_ParamDef& def, double seconds) { def.u.fd.value = PF_Fixed(seconds * 65536); });
    EXPECT_EQ(host.valueAt(1, host.frameTime(60)).u.fd.value, 2 << 16);  // 60 frames at 30 per second
    EXPECT_EQ(host.paramArray()[1]->u.fd.value, 0);                      // the array follows at time 0
    // Parameter 1 is a slider, so setting it as a popup is refused.
    EXPECT_THROW(host.setPopup(1, 2), vhost::HostError);
}

TEST(HostParams, LayerCheckoutGivesThatFramesPixelsDownsampled) {
    Host host;
    auto& comp = host.composition();
    comp.layers.push_back(vhost::footageLayer("effect", codedImage(7, 5, 0)));
    vhost::Layer moving;
    moving.footage = [](double seconds) { return codedImage(7, 5, int(std::lround(seconds * 30))); };
    comp.layers.push_back(moving);
    comp.layers.push_back(vhost::cameraLayer("camera", 0, 0, -100, 0, 0, 0, 100));
    comp.effectLayer = 0;
    host.prepare(PF_Cmd_PARAMS_SETUP);
    ASSERT_EQ(addParam(host, layerDefinition()), PF_Err_NONE);
    ASSERT_EQ(addParam(host, layerDefinition()), PF_Err_NONE);
    ASSERT_EQ(addParam(host, layerDefinition()), PF_Err_NONE);
    // Parameter 2 is left without a layer on purpose, for the checkouts of empty layers below.
    host.setLayer(1, 1);
    host.setLayer(3, 2);  // a camera has no pixels
    host.prepare(PF_Cmd_RENDER, host.frameTime(0), 2, 2);

    PF_InData& in = host.inData();
    PF_ParamDef param;
    // Frame 3 is time 300 at scale 3000, or 0.1 seconds, although the render was prepared for
    // frame 0. The checkout must follow its own time but keep the prepared 1/2 size: 7 x 5 becomes
    // 4 x 3.
    ASSERT_EQ(in.inter.checkout_param(in.effect_ref, 1, host.frameTime(3), 0, in.time_scale, &param), PF_Err_NONE);
    ASSERT_NE(param.u.ld.data, nullptr);
    EXPECT_EQ(param.u.ld.width, 4);
    EXPECT_EQ(param.u.ld.height, 3);
    EXPECT_GT(param.u.ld.rowbytes, 4 * 4);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            // Rows have to be stepped by rowbytes, which the check above showed to be more than
            // the 16 bytes of four pixels.
            const PF_Pixel got = reinterpret_cast<PF_Pixel*>(reinterpret_cast<uint8_t*>(param.u.ld.data) +
                                                             y * param.u.ld.rowbytes)[x];
            const PF_Pixel expected = codedPixel(2 * x, 2 * y, 3);
            EXPECT_EQ(0, std::memcmp(&got, &expected, 4)) << x << "," << y;
        }
    EXPECT_EQ(in.inter.checkin_param(in.effect_ref, &param), PF_Err_NONE);

    for (int index : {2, 3}) {  // no layer chosen; a layer without pixels
        // Having no pixels is not an error: the checkout succeeds with null data and zero width,
        // and it still has to be checked in.
        ASSERT_EQ(in.inter.checkout_param(in.effect_ref, index, 0, 0, in.time_scale, &param), PF_Err_NONE);
        EXPECT_EQ(param.u.ld.data, nullptr);
        EXPECT_EQ(param.u.ld.width, 0);
        EXPECT_EQ(in.inter.checkin_param(in.effect_ref, &param), PF_Err_NONE);
    }
    EXPECT_EQ(host.paramArray()[0]->u.ld.width, 4);  // the effect layer at the prepared downsampling
    // One past the last: the input layer and three added ones take indices 0 to 3.
    EXPECT_EQ(in.inter.checkout_param(in.effect_ref, 4, 0, 0, in.time_scale, &param), PF_Err_INVALID_INDEX);
    EXPECT_EQ(in.inter.checkout_param(in.effect_ref, -1, 0, 0, in.time_scale, &param), PF_Err_INVALID_INDEX);

    const auto checkouts = host.callsNamed("checkout_param");
    // The two refused calls are recorded as well, but the balance counts only the three that were
    // served.
    ASSERT_EQ(checkouts.size(), 5u);
    // Index, time, time step and time scale, in the order of the call.
    EXPECT_EQ(checkouts[0].args, (std::vector<int64_t>{1, 300, 0, 3000}));
    EXPECT_EQ(host.callsNamed("checkin_param")[0].args, std::vector<int64_t>{1});
    EXPECT_EQ(host.balance().checkouts, 3);
    EXPECT_TRUE(host.balance().even());
}

TEST(HostProgress, KthCallFailsOtherwiseTheHandlerAnswers) {
    Host host;
    host.prepare(PF_Cmd_RENDER);
    // The injected failure wins over the handler on the third call and reads as a cancel. On the
    // other calls the handler's answer goes back unchanged, even an unusual code such as 42.
    host.faults().progressFailAt = 3;
    A_long lastTotal = 0;
    host.onProgress = [&](A_long current, A_long total) {
        lastTotal = total;
        return current == 5 ? PF_Err(42) : PF_Err_NONE;
    };
    PF_InData& in = host.inData();
    const PF_Err expected[] = {PF_Err_NONE, PF_Err_NONE, PF_Interrupt_CANCEL, PF_Err_NONE, PF_Err(42)};
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(in.inter.progress(in.effect_ref, k, 9), expected[k - 1]) << k;
    EXPECT_EQ(lastTotal, 9);
    ASSERT_EQ(host.callsNamed("progress").size(), 5u);
    EXPECT_EQ(host.callsNamed("progress")[2].args, (std::vector<int64_t>{3, 9}));
}

TEST(HostUtilities, StrcpyCopiesAndIsRecorded) {
    Host host;
    host.prepare(PF_Cmd_PARAMS_SETUP);
    char name[32];
    // Filled with non-zero bytes, so the terminator that ends the string below can only come from
    // the copy.
    std::memset(name, 'z', sizeof name);
    // Unlike the C function, this one returns the length, 10 characters, and not the destination.
    EXPECT_EQ(host.inData().utils->ansi.strcpy(name, "Point Size"), 10);
    EXPECT_STREQ(name, "Point Size");
    ASSERT_EQ(host.callsNamed("strcpy").size(), 1u);
    EXPECT_EQ(host.callsNamed("strcpy")[0].text, "Point Size");
}
