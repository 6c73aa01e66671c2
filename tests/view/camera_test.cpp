/*
 * Checks which camera resolveCamera hands back: the effect's own controls, or the composition's
 * camera layer when there is one and the controls allow it. Tests fill the fixture's host
 * composition, take in-data from renderInData and look at the returned CameraSetup. renderInData
 * also empties the host's call record, so call counts cover just the call under test. An even
 * balance means that what was acquired from the host has been returned.
 */
#include "view/camera.h"

#include <cmath>

#include "core/suite_handler.h"
#include "view_fixture.h"

using namespace vx;

namespace {

using viewtest::controlDefaults;
using viewtest::kLayerHeight;

// The label goes into the message because a failure is reported at these lines, not at the
// caller's.
void expectVec3(const Vec3& actual, float x, float y, float z, const char* what) {
    EXPECT_FLOAT_EQ(actual.x, x) << what;
    EXPECT_FLOAT_EQ(actual.y, y) << what;
    EXPECT_FLOAT_EQ(actual.z, z) << what;
}

void expectOwnCamera(const CameraSetup& c, const EffectSettings& s) {
    expectVec3(c.eye, s.cameraPositionX, s.cameraPositionY, s.cameraPositionZ, "eye");
    expectVec3(c.target, s.pointOfInterestX, s.pointOfInterestY, s.pointOfInterestZ, "target");
    expectVec3(c.rotation, s.cameraRotationX, s.cameraRotationY, s.cameraRotationZ, "rotation");
    EXPECT_FLOAT_EQ(c.viewAngle, s.viewAngle);
    EXPECT_FLOAT_EQ(c.focalDistance, s.focalDistance);
    EXPECT_FLOAT_EQ(c.aperture, s.aperture);
}

// Eye and target use six different numbers, so a swapped axis or a swapped pair shows up. Rotation
// and orientation start at zero; tests replace or erase streams before adding the layer.
vhost::Layer camera(double zoom) {
    vhost::Layer layer = vhost::cameraLayer("camera", 10, 20, -500, 30, 40, 50, zoom);
    layer.streams[AEGP_LayerStream_ROTATE_X] = vhost::constantStream(0);
    layer.streams[AEGP_LayerStream_ROTATE_Y] = vhost::constantStream(0);
    layer.streams[AEGP_LayerStream_ROTATION] = vhost::constantStream(0);
    layer.streams[AEGP_LayerStream_ORIENTATION] = vhost::constantStream(0, 0, 0);
    layer.streams[AEGP_LayerStream_FOCUS_DISTANCE] = vhost::constantStream(700);
    layer.streams[AEGP_LayerStream_APERTURE] = vhost::constantStream(12);
    return layer;
}

using Camera = viewtest::HostFixture;

// The controls ask for a composition camera by default, but the composition holds just the source
// layer, so the lookup runs once, finds none and the controls win.
TEST_F(Camera, OwnControlsWithoutACompositionCamera) {
    EffectSettings s = controlDefaults();
    s.cameraPositionX = 1, s.cameraRotationY = 33, s.viewAngle = 60, s.focalDistance = 400, s.aperture = 3;
    PF_InData* in = renderInData();

    expectOwnCamera(resolveCamera(in, s), s);
    EXPECT_EQ(callCount("AEGP_ConvertEffectToCompTime"), 1u);
    EXPECT_EQ(callCount("AEGP_GetEffectCamera"), 1u);
    EXPECT_TRUE(host.balance().even());
}

// The host is still asked for its camera once; the switch shows in the absence of stream reads.
TEST_F(Camera, OwnControlsWhenTheCompositionCameraIsSwitchedOff) {
    addLayer(camera(kLayerHeight));
    EffectSettings s = controlDefaults();
    s.useCompositionCamera = 0;
    PF_InData* in = renderInData();

    expectOwnCamera(resolveCamera(in, s), s);
    EXPECT_EQ(callCount("AEGP_GetEffectCamera"), 1u);
    EXPECT_EQ(callCount("AEGP_GetLayerStreamValue"), 0u);
    EXPECT_TRUE(host.balance().even());
}

// Zero rotation can't come from the controls, which default to 360 on each axis. The nine reads
// are eye, target, zoom, the three rotations, orientation, focus distance and aperture.
TEST_F(Camera, CompositionCameraGivesEyeTargetFocusAndAperture) {
    addLayer(camera(kLayerHeight));
    PF_InData* in = renderInData();

    const CameraSetup c = resolveCamera(in, controlDefaults());
    expectVec3(c.eye, 10, 20, -500, "eye");
    expectVec3(c.target, 30, 40, 50, "target");
    expectVec3(c.rotation, 0, 0, 0, "rotation");
    EXPECT_FLOAT_EQ(c.focalDistance, 700);
    EXPECT_FLOAT_EQ(c.aperture, 12);
    EXPECT_EQ(callCount("AEGP_GetLayerStreamValue"), 9u);
    EXPECT_TRUE(host.balance().even());
}

// The angle is 2 * atan(height / 2 / zoom): with height 240, zoom 120 gives 2 * atan(1) = 90
// degrees and zoom 2400 gives 2 * atan(0.05), about 5.72.
TEST_F(Camera, ZoomSetsTheVerticalViewAngleFromTheLayerHeight) {
    struct Case {
        double zoom;
        float angle;
    };
    const Case cases[] = {
        {kLayerHeight / 2.0, 90.0f},
        {kLayerHeight, 53.130102f},
        {kLayerHeight * 10.0, 5.7248105f},
    };
    for (const Case& c : cases) {
        // Keeps the fixture's source layer and drops the camera of the previous case.
        host.composition().layers.resize(1);
        addLayer(camera(c.zoom));
        PF_InData* in = renderInData();
        ASSERT_EQ(in->height, kLayerHeight);
        EXPECT_NEAR(resolveCamera(in, controlDefaults()).viewAngle, c.angle, 1e-4) << "zoom " << c.zoom;
    }
}

// The sums are 10 + 5, 30 + 90 and 45 - 15.
TEST_F(Camera, OrientationAndRotationAddPerAxis) {
    vhost::Layer layer = camera(kLayerHeight);
    layer.streams[AEGP_LayerStream_ROTATE_X] = vhost::constantStream(10);
    layer.streams[AEGP_LayerStream_ROTATE_Y] = vhost::constantStream(30);
    layer.streams[AEGP_LayerStream_ROTATION] = vhost::constantStream(45);
    layer.streams[AEGP_LayerStream_ORIENTATION] = vhost::constantStream(5, 90, -15);
    addLayer(layer);

    expectVec3(resolveCamera(renderInData(), controlDefaults()).rotation, 15, 120, 30, "rotation");
}

TEST_F(Camera, IsReadAtTheRenderTime) {
    vhost::Layer layer = camera(kLayerHeight);
    // The eye moves 100 pixels a second along x, so a read at time 0 would give 0 instead of 100.
    layer.streams[AEGP_LayerStream_POSITION] = [](double seconds) {
        AEGP_StreamVal2 v{};
        v.three_d = {100.0 * seconds, 0.0, -500.0};
        return v;
    };
    addLayer(layer);
    const A_long oneSecond = host.frameTime(host.composition().frameRate);

    EXPECT_NEAR(resolveCamera(renderInData(oneSecond), controlDefaults()).eye.x, 100.0f, 1e-3);
}

// With the zoom gone too, the angle falls to 45 degrees and the focal distance to the matching
// zoom, 120 / tan(22.5 degrees), about 289.7.
TEST_F(Camera, MissingStreamsReadAsNeutralValues) {
    vhost::Layer layer = camera(kLayerHeight);
    layer.streams.clear();
    addLayer(layer);
    PF_InData* in = renderInData();

    const CameraSetup c = resolveCamera(in, controlDefaults());
    expectVec3(c.eye, 0, 0, 0, "eye");
    expectVec3(c.target, 0, 0, 0, "target");
    expectVec3(c.rotation, 0, 0, 0, "rotation");
    EXPECT_FLOAT_EQ(c.viewAngle, 45);
    // The zoom that shows 45 degrees.
    EXPECT_NEAR(c.focalDistance, kLayerHeight / 2.0 / std::tan(22.5 * M_PI / 180.0), 1e-3);
    EXPECT_FLOAT_EQ(c.aperture, 0);
}

TEST_F(Camera, MissingFocusDistanceFallsBackOnTheZoom) {
    vhost::Layer layer = camera(1234);
    layer.streams.erase(AEGP_LayerStream_FOCUS_DISTANCE);
    addLayer(layer);

    EXPECT_FLOAT_EQ(resolveCamera(renderInData(), controlDefaults()).focalDistance, 1234);
}

// The stream suite case needs a camera layer, so that there are streams to read; the interface
// suite is already needed to look for a camera.
TEST_F(Camera, RefusedSuiteFailsAndReturnsWhatWasAcquired) {
    struct Case {
        const char* refused;
        bool compositionCamera;
    };
    const Case cases[] = {
        {"AEGP PF Interface Suite", false},
        {"AEGP Stream Suite", true},
    };
    for (const Case& c : cases) {
        host.composition().layers.resize(1);
        if (c.compositionCamera) addLayer(camera(kLayerHeight));
        host.faults().refusedSuites = {c.refused};
        PF_InData* in = renderInData();

        EXPECT_THROW(resolveCamera(in, controlDefaults()), SuiteUnavailable) << c.refused;
        EXPECT_TRUE(host.balance().even()) << c.refused;
    }
}

}  // namespace
