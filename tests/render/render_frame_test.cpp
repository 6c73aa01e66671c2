// Whole frames rendered through the loaded plug-in, seen as the host sees them:
// the output pixels and the record of calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "render_fixture.h"

using namespace vx;

namespace {

constexpr int kW = 64, kH = 48;
constexpr PF_Pixel kRed{255, 255, 0, 0};
constexpr PF_Pixel kBlue{255, 0, 0, 255};

// Times at which `index` was checked out, in call order.
std::vector<A_long> checkoutTimes(const vhost::Host& host, int index) {
    std::vector<A_long> times;
    for (const vhost::Call& call : host.callsNamed("checkout_param"))
        if (call.args[0] == index) times.push_back(A_long(call.args[1]));
    return times;
}

// Sizes are in the order of the requests, so back() is the read-back buffer, the last handle a
// render asks for.
std::vector<int64_t> handleSizes(const vhost::Host& host) {
    std::vector<int64_t> sizes;
    for (const vhost::Call& call : host.callsNamed("host_new_handle")) sizes.push_back(call.args[0]);
    return sizes;
}

// The global record stays allocated and locked between commands; a render
// leaves every other count balanced.
bool balancedRender(const vhost::Host& host) {
    // Works on a copy, adding the one disposal and one unlock still owed for the global record.
    // Any other difference makes even() false.
    vhost::Balance b = host.balance();
    b.handlesDisposed += 1;
    b.handlesUnlocked += 1;
    return b.even();
}

// Drops only neighbouring repeats: 300, 300, 316 becomes 300, 316, but 300, 316, 300 stays as it
// is. A pass that went back in time would therefore still show.
std::vector<A_long> distinct(std::vector<A_long> times) {
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

bool samePixel(const PF_Pixel& a, const PF_Pixel& b) {
    return a.alpha == b.alpha && a.red == b.red && a.green == b.green && a.blue == b.blue;
}

int largestDifference(const vhost::Image& a, const vhost::Image& b) {
    int largest = 0;
    // Both pictures must have the same size, as b is read at each index of a. The channels are
    // subtracted as int, so a negative difference does not wrap round.
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const PF_Pixel& p = a.pixels[i];
        const PF_Pixel& q = b.pixels[i];
        largest = std::max({largest, std::abs(p.alpha - q.alpha), std::abs(p.red - q.red),
                            std::abs(p.green - q.green), std::abs(p.blue - q.blue)});
    }
    return largest;
}

// The sub-frames lie time_step / quality x shutterAngle / 360 apart: with a time step of 100,
// quality 3 and 180 degrees give 16.67. The composition's own motion blur is switched off so that
// these two values count.
void enableCustomMotionBlur(vhost::Host& host, double quality, double shutterAngle) {
    host.setCheckbox(controlIndex("enableMotionBlur"), true);
    host.setCheckbox(controlIndex("useCompositionsMotionBlur"), false);
    host.setFixed(controlIndex("motionBlurQuality"), quality);
    host.setFixed(controlIndex("customShutterAngle"), shutterAngle);
}

TEST(RenderFrame, LayerColoursComeBackInHostOrderAndEmptyAreasAreTransparent) {
    // The last colour has a different value in each channel, so any two channels exchanged on the
    // way through GL would show; the pure colours alone would not tell as much.
    const PF_Pixel colours[] = {kRed, kBlue, {255, 0, 255, 0}, {255, 200, 100, 50}};
    for (const PF_Pixel& colour : colours) {
        PluginScene scene(solidImage(kW, kH, colour, 6));
        vhost::Image out;
        ASSERT_EQ(scene.render(out), PF_Err_NONE);
        ASSERT_EQ(out.width, kW);
        const PF_Pixel& centre = out.at(kW / 2, kH / 2);
        EXPECT_TRUE(samePixel(centre, colour)) << int(centre.alpha) << " " << int(centre.red) << " "
                                               << int(centre.green) << " " << int(centre.blue);
        // The border of the layer is transparent and draws nothing.
        EXPECT_TRUE(samePixel(out.at(0, 0), {0, 0, 0, 0}));
        EXPECT_TRUE(samePixel(out.at(kW - 1, kH - 1), {0, 0, 0, 0}));
        EXPECT_TRUE(balancedRender(scene.host));
    }
}

TEST(RenderFrame, TransparentLayerGivesTransparentFrame) {
    PluginScene scene(solidImage(kW, kH, {0, 0, 0, 0}));
    vhost::Image out;
    ASSERT_EQ(scene.render(out), PF_Err_NONE);
    for (const PF_Pixel& p : out.pixels) ASSERT_TRUE(samePixel(p, {0, 0, 0, 0}));
}

TEST(RenderFrame, PictureIsNotUpsideDown) {
    // Top half red, bottom half blue.
    auto picture = std::make_shared<vhost::Image>(kW, kH);
    // Row 0 is the top of a host picture. The checks below look at rows 12 and 36, the middle of
    // each half, well away from the edge between them.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) picture->at(x, y) = y < kH / 2 ? kRed : kBlue;
    PluginScene scene(picture);
    vhost::Image out;
    ASSERT_EQ(scene.render(out), PF_Err_NONE);
    EXPECT_TRUE(samePixel(out.at(kW / 2, kH / 4), kRed));
    EXPECT_TRUE(samePixel(out.at(kW / 2, 3 * kH / 4), kBlue));
}

// Red up to 0.102 s, blue after: frame 3 (0.1 s) is red, its sub-frames blue.
vhost::FootageFn redThenBlue() {
    // Both pictures are made once and shared by the returned function, which picks one by the time
    // asked for.
    auto red = solidImage(kW, kH, kRed, 6);
    auto blue = solidImage(kW, kH, kBlue, 6);
    return [red, blue](double seconds) { return seconds < 0.102 ? red : blue; };
}

TEST(RenderFrame, MotionBlurPassesAtEvenStepsWithEqualWeights) {
    PluginScene scene(redThenBlue(), kW, kH);
    enableCustomMotionBlur(scene.host, 3, 180);
    scene.host.setLayer(controlIndex("layerToUse"), 0);  // sampled at each pass's time
    // Drops the calls made during set-up, so the checkouts counted below belong to this one
    // render.
    scene.host.clearCalls();
    vhost::Image out;
    ASSERT_EQ(scene.render(out, 300), PF_Err_NONE);

    // time_step 100 / 3 x 0.5 = 16.67: every 16 units.
    EXPECT_EQ(distinct(checkoutTimes(scene.host, controlIndex("layerToUse"))),
              (std::vector<A_long>{300, 316, 332, 348}));
    // The main pass at 300 does not check this parameter out; only the three sub-frames do, each
    // at its own time.
    EXPECT_EQ(checkoutTimes(scene.host, controlIndex("objectType")), (std::vector<A_long>{316, 332, 348}));
    EXPECT_EQ(checkoutTimes(scene.host, 164).size(), 3u);
    EXPECT_TRUE(checkoutTimes(scene.host, 165).empty());
    // The sub-frames move current_time, and the host must find its own value there again.
    EXPECT_EQ(scene.host.inData().current_time, 300);
    EXPECT_TRUE(balancedRender(scene.host));

    // One red pass and three blue ones, a quarter each.
    const PF_Pixel& centre = out.at(kW / 2, kH / 2);
    // Four passes of equal weight: red is 255 / 4 = 63.75 and blue 3 x 255 / 4 = 191.25, with room
    // for rounding in each pass. Alpha must add up to exactly 255, or an opaque layer would turn
    // slightly transparent.
    EXPECT_EQ(centre.alpha, 255);
    EXPECT_NEAR(centre.red, 64, 2);
    EXPECT_NEAR(centre.blue, 191, 2);
    EXPECT_EQ(centre.green, 0);
}

TEST(RenderFrame, MotionBlurOfAStaticSceneChangesNothingButRounding) {
    PluginScene scene(solidImage(kW, kH, {255, 180, 90, 30}, 6));
    vhost::Image sharp, blurred;
    ASSERT_EQ(scene.render(sharp), PF_Err_NONE);
    enableCustomMotionBlur(scene.host, 3, 180);
    ASSERT_EQ(scene.render(blurred), PF_Err_NONE);
    // Each pass is weighted and rounded before the sum, so a channel may be off by a step or two
    // although nothing moves.
    EXPECT_LE(largestDifference(sharp, blurred), 2);
    EXPECT_TRUE(balancedRender(scene.host));
}

// A scene whose depth runs through the focal plane, so depth of field shows.
void tiltForDepthOfField(vhost::Host& host) {
    host.setCheckbox(controlIndex("depthOfField"), true);
    host.setFixed(controlIndex("rotationY"), 60);
    host.setFixed(controlIndex("focalDistance"), 20);
    host.setFixed(controlIndex("aperture"), 10);
}

TEST(RenderFrame, CompositionMotionBlurOffLeavesDepthOfField) {
    PluginScene scene(solidImage(kW, kH, kRed, 6));
    scene.host.composition().motionBlur = false;
    vhost::Image sharp, out;
    tiltForDepthOfField(scene.host);
    // The reference picture has the same tilt but no depth of field, so a difference from the
    // second render comes from the blur and not from the geometry.
    scene.host.setCheckbox(controlIndex("depthOfField"), false);
    ASSERT_EQ(scene.render(sharp), PF_Err_NONE);

    tiltForDepthOfField(scene.host);
    scene.host.setCheckbox(controlIndex("enableMotionBlur"), true);
    // Motion blur is on in the effect but left to the composition, which has it off. The frame
    // then counts as not motion blurred, and depth of field still applies.
    scene.host.setCheckbox(controlIndex("useCompositionsMotionBlur"), true);
    scene.host.clearCalls();
    ASSERT_EQ(scene.render(out), PF_Err_NONE);

    EXPECT_TRUE(checkoutTimes(scene.host, controlIndex("objectType")).empty());  // no sub-frame
    EXPECT_EQ(handleSizes(scene.host).back(), 16 * kW * kH);                   // depth planes read back
    EXPECT_GT(largestDifference(sharp, out), 20);                               // and blurred
    EXPECT_TRUE(balancedRender(scene.host));
}

TEST(RenderFrame, MotionBlurredFrameIsNotDepthBlurred) {
    PluginScene scene(solidImage(kW, kH, kRed, 6));
    // Sets the tilt and lens values, then switches depth of field off again. The two renders then
    // differ in that one checkbox.
    tiltForDepthOfField(scene.host);
    scene.host.setCheckbox(controlIndex("depthOfField"), false);
    enableCustomMotionBlur(scene.host, 2, 90);
    vhost::Image motionOnly, both;
    ASSERT_EQ(scene.render(motionOnly), PF_Err_NONE);

    scene.host.setCheckbox(controlIndex("depthOfField"), true);
    scene.host.clearCalls();
    ASSERT_EQ(scene.render(both), PF_Err_NONE);
    // 8 x 64 x 48 = 24576 bytes, the size without depth: with sub-frames in play the depth plane
    // is not even read back.
    EXPECT_EQ(handleSizes(scene.host).back(), 8 * kW * kH);
    // Exact equality is asked for, as both renders must take the same path with the same values.
    EXPECT_EQ(largestDifference(motionOnly, both), 0);
}

TEST(RenderFrame, InterruptInASubFrameReturnsEverything) {
    PluginScene scene(redThenBlue(), kW, kH);
    enableCustomMotionBlur(scene.host, 3, 180);
    scene.host.setLayer(controlIndex("layerToUse"), 0);
    vhost::Host& host = scene.host;
    // 332 is the second of the sub-frames at 316, 332 and 348, so the interrupt comes with two
    // passes done and another time in current_time.
    host.onProgress = [&host](A_long, A_long) { return host.inData().current_time == 332 ? PF_Interrupt_CANCEL : 0; };
    vhost::Image out;
    EXPECT_EQ(scene.render(out, 300), PF_Interrupt_CANCEL);
    EXPECT_EQ(host.inData().current_time, 300);
    // Checked apart from the full balance so that a parameter left checked out by the broken-off
    // sub-frame is named by its own failure.
    EXPECT_EQ(host.balance().checkouts, host.balance().checkins);
    EXPECT_TRUE(balancedRender(host));
    // The output holds the copy of the input layer at the frame's time.
    EXPECT_TRUE(samePixel(out.at(kW / 2, kH / 2), kRed));
    EXPECT_TRUE(samePixel(out.at(0, 0), {0, 0, 0, 0}));
}

TEST(RenderFrame, FailedReadbackAllocationGives512) {
    PluginScene scene(solidImage(kW, kH, kRed, 6));
    vhost::Image out;
    scene.host.clearCalls();
    ASSERT_EQ(scene.render(out), PF_Err_NONE);
    // The first render is there to learn how many handles are asked for; the second then refuses
    // the last of them.
    const std::vector<int64_t> sizes = handleSizes(scene.host);
    ASSERT_EQ(sizes.back(), 8 * kW * kH);

    scene.host.clearCalls();
    scene.host.faults().handleFailAt = int(sizes.size());  // the read-back buffer, the last one asked for
    // A picture of its own in the input, so the copy shows.
    scene.host.composition().layers[0].footage = [](double) { return solidImage(kW, kH, kBlue); };
    EXPECT_EQ(scene.render(out), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_TRUE(balancedRender(scene.host));
    EXPECT_TRUE(samePixel(out.at(0, 0), kBlue));
}

TEST(RenderFrame, MissingSuiteFailsWith512AndReturnsWhatItHeld) {
    for (const char* suite : {"PF World Transform Suite", "PF Handle Suite"}) {
        PluginScene scene(solidImage(kW, kH, kRed, 6));
        // Set after the scene is built, so set-up still gets its suites and only the render meets
        // the refusal.
        scene.host.faults().refusedSuites = {suite};
        vhost::Image out;
        // Called through the plug-in, the missing suite reaches the host as an error code; a
        // direct call of renderFrame throws SuiteUnavailable instead.
        EXPECT_EQ(scene.render(out), PF_Err_INTERNAL_STRUCT_DAMAGED) << suite;
        EXPECT_TRUE(balancedRender(scene.host)) << suite;
    }
}

}  // namespace
