// The AEGP suites: hidden parameters, the composition's layers, cameras and lights.
#include <gtest/gtest.h>

#include "host/host.h"
#include "tests/host/host_test_support.h"

using vhost::Host;

// Follows one stream from effect reference to disposal: the flag must reach just the parameter it
// was made for, a bad index must fail cleanly, and the host's counts must balance at the end.
TEST(HostAegp, DynamicStreamFlagHidesAndShowsAParameter) {
    Host host;
    host.prepare(PF_Cmd_PARAMS_SETUP);
    for (int i = 0; i < 3; ++i) {
        PF_ParamDef def = sliderDefinition(i);
        ASSERT_EQ(host.inData().inter.add_param(host.inData().effect_ref, -1, &def), PF_Err_NONE);
    }
    // The parameters are added under PARAMS_SETUP; the host is then prepared again for the command
    // under which the flag is changed.
    host.prepare(PF_Cmd_USER_CHANGED_PARAM);
    auto* pf = acquireSuite<AEGP_PFInterfaceSuite1>(host, kAEGPPFInterfaceSuite, 1);
    auto* streams = acquireSuite<AEGP_StreamSuite4>(host, kAEGPStreamSuite, 4);
    auto* dynamic = acquireSuite<AEGP_DynamicStreamSuite3>(host, kAEGPDynamicStreamSuite, 3);
    auto* effects = acquireSuite<AEGP_EffectSuite1>(host, kAEGPEffectSuite, 1);
    ASSERT_TRUE(pf && streams && dynamic && effects);

    AEGP_EffectRefH effect = nullptr;
    ASSERT_EQ(pf->AEGP_GetNewEffectForEffect(77, host.inData().effect_ref, &effect), 0);
    ASSERT_NE(effect, nullptr);
    AEGP_StreamRefH stream = nullptr;
    ASSERT_EQ(streams->AEGP_GetNewEffectStreamByIndex(77, effect, 2, &stream), 0);
    // The last two arguments are "undoable" and "set". Only the last one changes between the two
    // calls, which hide the parameter and show it again.
    EXPECT_EQ(dynamic->AEGP_SetDynamicStreamFlag(stream, AEGP_DynStreamFlag_HIDDEN, false, true), 0);
    EXPECT_TRUE(host.hidden(2));
    // The neighbouring parameter shows that the flag did not spread beyond index 2.
    EXPECT_FALSE(host.hidden(1));
    EXPECT_EQ(dynamic->AEGP_SetDynamicStreamFlag(stream, AEGP_DynStreamFlag_HIDDEN, false, false), 0);
    EXPECT_FALSE(host.hidden(2));
    EXPECT_EQ(streams->AEGP_DisposeStream(stream), 0);

    // Starts as a non-null value, so the null check below proves that the failing call cleared it.
    // With a null start, a call that wrote nothing would pass too.
    AEGP_StreamRefH beyond = reinterpret_cast<AEGP_StreamRefH>(0x99);
    EXPECT_NE(streams->AEGP_GetNewEffectStreamByIndex(77, effect, 167, &beyond), 0);
    EXPECT_EQ(beyond, nullptr);
    EXPECT_EQ(effects->AEGP_DisposeEffect(effect), 0);

    const auto flags = host.callsNamed("AEGP_SetDynamicStreamFlag");
    ASSERT_EQ(flags.size(), 2u);
    // The log holds the parameter's index in place of the stream handle, then the flag, undoable 0
    // and set 1.
    EXPECT_EQ(flags[0].args, (std::vector<int64_t>{2, AEGP_DynStreamFlag_HIDDEN, 0, 1}));
    const vhost::Balance balance = host.balance();
    // One stream, not two: the failed request for index 167 must not count as made, since the
    // caller has nothing to dispose of for it.
    EXPECT_EQ(balance.streamsMade, 1);
    EXPECT_EQ(balance.effectsMade, 1);
    EXPECT_EQ(balance.streamsDisposed, 1);
    EXPECT_EQ(balance.effectsDisposed, 1);
}

namespace {

// The tests rely on these positions: 0 is the footage that carries the effect, 1 the spot light, 2
// and 3 the cameras, 4 the point light. Inserting or moving a layer breaks the index checks in
// both tests below.
void buildScene(vhost::Composition& comp) {
    comp.layers.push_back(vhost::footageLayer("picture", codedImage(4, 4, 0)));
    comp.layers.push_back(vhost::lightLayer("spot", AEGP_LightType_SPOT, 1, 2, 3, 4, 5, 6, 0.5, 0.25, 1, 80, 30));
    comp.layers.push_back(vhost::cameraLayer("front camera", 10, 20, -300, 10, 20, 0, 555));
    comp.layers.push_back(vhost::cameraLayer("back camera", 0, 0, 300, 0, 0, 0, 100));
    vhost::Layer point = vhost::lightLayer("point", AEGP_LightType_POINT, 0, 0, 0, 0, 0, 0, 1, 1, 1, 100, 90);
    // Replaces the constant intensity with one that grows with time, so a host that ignored the
    // requested time would be caught. It is set before push_back, which stores a copy of the
    // layer.
    point.streams[AEGP_LayerStream_INTENSITY] = [](double seconds) {
        AEGP_StreamVal2 v{};
        v.one_d = seconds * 10;
        return v;
    };
    comp.layers.push_back(point);
    comp.effectLayer = 0;
}

}  // namespace

TEST(HostAegp, CameraIsTheTopMostCameraLayer) {
    Host host;
    buildScene(host.composition());
    host.prepare(PF_Cmd_RENDER, host.frameTime(3));
    auto* pf = acquireSuite<AEGP_PFInterfaceSuite1>(host, kAEGPPFInterfaceSuite, 1);
    auto* streams = acquireSuite<AEGP_StreamSuite4>(host, kAEGPStreamSuite, 4);
    ASSERT_TRUE(pf && streams);

    A_Time compTime{};
    // 300/3000 is 0.1 s. The time must come back with the same value and scale, so effect time and
    // composition time agree in this scene.
    ASSERT_EQ(pf->AEGP_ConvertEffectToCompTime(host.inData().effect_ref, 300, 3000, &compTime), 0);
    EXPECT_EQ(compTime.value, 300);
    EXPECT_EQ(compTime.scale, 3000u);
    AEGP_LayerH camera = nullptr;
    ASSERT_EQ(pf->AEGP_GetEffectCamera(host.inData().effect_ref, &compTime, &camera), 0);
    ASSERT_NE(camera, nullptr);

    AEGP_StreamVal2 value{};
    // Starts as NO_DATA, so the type checks below prove that the call filled it in.
    AEGP_StreamType type = AEGP_StreamType_NO_DATA;
    ASSERT_EQ(streams->AEGP_GetLayerStreamValue(camera, AEGP_LayerStream_ZOOM, AEGP_LTimeMode_CompTime, &compTime,
                                                false, &value, &type),
              0);
    // The zoom tells the cameras apart: 555 belongs to the layer at index 2, 100 to the one at
    // index 3. The z position does the same with -300 against 300.
    EXPECT_EQ(value.one_d, 555);
    EXPECT_EQ(type, AEGP_StreamType_OneD);
    ASSERT_EQ(streams->AEGP_GetLayerStreamValue(camera, AEGP_LayerStream_POSITION, AEGP_LTimeMode_CompTime,
                                                &compTime, false, &value, &type),
              0);
    EXPECT_EQ(value.three_d.z, -300);
    EXPECT_EQ(type, AEGP_StreamType_ThreeD);

    value.one_d = 12345;
    EXPECT_NE(streams->AEGP_GetLayerStreamValue(camera, AEGP_LayerStream_INTENSITY, AEGP_LTimeMode_CompTime,
                                                &compTime, false, &value, &type),
              0);
    EXPECT_EQ(value.one_d, 12345);  // a stream the camera lacks leaves the value alone
    // Entry 0 is the zoom request, the first of the three calls: layer index 2, the stream, the
    // time mode, the time as 300 over 3000, and 0 for the false argument.
    EXPECT_EQ(host.callsNamed("AEGP_GetLayerStreamValue")[0].args,
              (std::vector<int64_t>{2, AEGP_LayerStream_ZOOM, AEGP_LTimeMode_CompTime, 300, 3000, 0}));

    // Removes indices 2 and 3, both cameras, and leaves the lights. Having no camera is not an
    // error: the call still returns 0, and it must overwrite the old handle in camera with null.
    host.composition().layers.erase(host.composition().layers.begin() + 2, host.composition().layers.begin() + 4);
    EXPECT_EQ(pf->AEGP_GetEffectCamera(host.inData().effect_ref, &compTime, &camera), 0);
    EXPECT_EQ(camera, nullptr);
}

// Goes from the effect to its layer, from there to the composition, and then through the layers by
// index, keeping only the lights.
TEST(HostAegp, LightsAreFoundByWalkingTheEffectsComposition) {
    Host host;
    buildScene(host.composition());
    host.prepare(PF_Cmd_RENDER);
    auto* pf = acquireSuite<AEGP_PFInterfaceSuite1>(host, kAEGPPFInterfaceSuite, 1);
    auto* layers = acquireSuite<AEGP_LayerSuite8>(host, kAEGPLayerSuite, 8);
    auto* lights = acquireSuite<AEGP_LightSuite2>(host, kAEGPLightSuite, 2);
    auto* streams = acquireSuite<AEGP_StreamSuite4>(host, kAEGPStreamSuite, 4);
    ASSERT_TRUE(pf && layers && lights && streams);

    AEGP_LayerH own = nullptr;
    AEGP_CompH comp = nullptr;
    A_long count = 0;
    ASSERT_EQ(pf->AEGP_GetEffectLayer(host.inData().effect_ref, &own), 0);
    ASSERT_EQ(layers->AEGP_GetLayerParentComp(own, &comp), 0);
    ASSERT_EQ(layers->AEGP_GetCompNumLayers(comp, &count), 0);
    ASSERT_EQ(count, 5);

    const AEGP_ObjectType expectedTypes[] = {AEGP_ObjectType_AV, AEGP_ObjectType_LIGHT, AEGP_ObjectType_CAMERA,
                                             AEGP_ObjectType_CAMERA, AEGP_ObjectType_LIGHT};
    std::vector<AEGP_LightType> lightTypes;
    // 1500/3000 is 0.5 s, the time at which both lights are read.
    const A_Time halfSecond{1500, 3000};
    for (A_long i = 0; i < count; ++i) {
        AEGP_LayerH layer = nullptr;
        AEGP_ObjectType type = -1;
        ASSERT_EQ(layers->AEGP_GetCompLayerByIndex(comp, i, &layer), 0);
        ASSERT_EQ(layers->AEGP_GetLayerObjectType(layer, &type), 0);
        EXPECT_EQ(type, expectedTypes[i]);
        if (type != AEGP_ObjectType_LIGHT) continue;
        AEGP_LightType lightType = -1;
        ASSERT_EQ(lights->AEGP_GetLightType(layer, &lightType), 0);
        lightTypes.push_back(lightType);
        AEGP_StreamVal2 color{};
        // Passes no place for the stream type, so the call has to succeed when the caller does not
        // ask for it.
        ASSERT_EQ(streams->AEGP_GetLayerStreamValue(layer, AEGP_LayerStream_COLOR, AEGP_LTimeMode_CompTime,
                                                    &halfSecond, false, &color, nullptr),
                  0);
        EXPECT_EQ(color.color.alphaF, 1.0);
        if (i == 4) {
            AEGP_StreamVal2 intensity{};
            ASSERT_EQ(streams->AEGP_GetLayerStreamValue(layer, AEGP_LayerStream_INTENSITY, AEGP_LTimeMode_CompTime,
                                                        &halfSecond, false, &intensity, nullptr),
                      0);
            EXPECT_DOUBLE_EQ(intensity.one_d, 5.0);  // animated: 10 per second at 0.5 s
        }
    }
    // Compares the whole list, so a light that is missed, repeated or out of index order fails
    // here.
    EXPECT_EQ(lightTypes, (std::vector<AEGP_LightType>{AEGP_LightType_SPOT, AEGP_LightType_POINT}));
    AEGP_LayerH outside = nullptr;
    // Index 5 equals the layer count, which makes it the first one out of range.
    EXPECT_NE(layers->AEGP_GetCompLayerByIndex(comp, 5, &outside), 0);
    EXPECT_EQ(outside, nullptr);
}
