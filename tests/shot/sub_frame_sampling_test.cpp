// With motion blur each sub-frame reads the camera, the lights and the layers at
// its own time; the host serves every one of them from the composition file.
#include <gtest/gtest.h>

#include <set>

#include "composition/composition_loader.h"
#include "params/controls.h"
#include "session/host_setup.h"
#include "test_support.h"

using namespace vx;

namespace {

// Gathers the distinct values of argument timeArg over the calls whose argument matchArg equals
// match0. The set drops repeats and order, so a test can say which times were read but not how
// often. The length check looks at timeArg alone, so matchArg must not be the larger; each caller
// here passes 0.
std::set<int64_t> timesOf(const std::vector<vhost::Call>& calls, size_t timeArg, int64_t match0, size_t matchArg) {
    std::set<int64_t> times;
    for (const vhost::Call& c : calls)
        if (c.args.size() > timeArg && c.args[matchArg] == match0) times.insert(c.args[timeArg]);
    return times;
}

TEST(SubFrameSampling, EachSubFrameReadsCameraLightAndLayerAtItsOwnTime) {
    ScratchDir dir;
    writeTestPicture(dir / "photo.png", 48, 32);
    for (int n = 1; n <= 4; ++n) writeTestPicture(dir / ("seq_000" + std::to_string(n) + ".png"), 48, 32, n);
    // Cam and Light are keyed from frame 0 to 3, so both are moving at the frame rendered below.
    // Plate is hidden and is reached through Photo's layerToUse.
    const vshot::CompositionModel file = vshot::parseCompositionText(R"({
      "composition": {"width": 48, "height": 32, "frameRate": 24, "duration": 4, "motionBlur": true,
                      "shutterAngle": 180},
      "layers": [
        {"name": "Cam", "type": "camera", "position": {"keys": [[0, [24, 16, -80]], [3, [0, 0, -60]]]}},
        {"name": "Light", "type": "light", "position": {"keys": [[0, [0, 0, -50]], [3, [48, 32, -50]]]}},
        {"name": "Plate", "type": "footage", "source": "seq_%04d.png", "visible": false},
        {"name": "Photo", "type": "footage", "source": "photo.png",
         "effect": {"objectType": "Surface", "layerToUse": "Plate", "useCompositionLighting": true, "motionBlurQuality": 3}}]})",
                                                                  "sub.json", dir.path, vshot::paramCatalog())
                                    .composition;
    vhost::Host host(VOXTERA_PLUGIN_FILE);
    ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
    ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    vmedia::FootageCache footage;
    host.composition() = vshot::hostComposition(file, vshot::openFootage(file, footage), nullptr);
    vshot::applyEffectParams(host, file);
    // Drops what the setup recorded, so the sets below hold the reads of the render alone.
    host.clearCalls();

    vhost::Image frame;
    std::string message;
    ASSERT_EQ(host.render(host.frameTime(2), 1, 1, frame, message), PF_Err_NONE) << message;
    EXPECT_EQ(frame.width, 48);

    // Quality 3 at 180 degrees: the frame and sub-frames 16, 32 and 48 units later.
    const std::set<int64_t> expected{200, 216, 232, 248};
    // Argument 3 is the time and argument 0 the layer, counted from 0 in file order: 0 is Cam, 1
    // is Light.
    const std::vector<vhost::Call> streams = host.callsNamed("AEGP_GetLayerStreamValue");
    EXPECT_EQ(timesOf(streams, 3, 0, 0), expected) << "camera";
    EXPECT_EQ(timesOf(streams, 3, 1, 0), expected) << "light";
    // Looked up by field name, so a control added before it does not break the match.
    const int layerToUse = findControlByField("layerToUse")->index;
    const std::set<int64_t> checkouts = timesOf(host.callsNamed("checkout_param"), 1, layerToUse, 0);
    EXPECT_EQ(checkouts, expected) << "layer to use";
    const vhost::Balance b = host.balance();
    EXPECT_EQ(b.checkouts, b.checkins);
    host.globalSetdown();
}

}  // namespace
