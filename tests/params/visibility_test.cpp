// Which option groups the host hides, read back from the host's hidden flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/global_data.h"
#include "params/choices.h"
#include "params/visibility.h"
#include "params_fixture.h"

using namespace vx;

namespace {

// Brightness, Blending Mode, Point, Sphere, Surface and Grid Options, Material, Lighting.
constexpr int kWatched[8] = {kBrightnessParam,    kBlendingModeParam,  kPointOptionsGroup, kSphereOptionsGroup,
                              kSurfaceOptionsGroup, kGridOptionsGroup, kMaterialGroup,     kLightingGroup};

// Builds on the registered host because the update reads its plugin ID from the global record made
// during global setup.
struct Visibility : RegisteredHost {
    PF_Err update() {
        host.prepare(PF_Cmd_USER_CHANGED_PARAM);
        // Drops the calls from setup and from earlier updates, so the counts in the tests belong
        // to one update alone.
        host.clearCalls();
        return updateParameterVisibility(&host.inData(), &host.outData(), host.paramArray());
    }
    // Reads the state the host ended up with, in kWatched order, so that it can be compared
    // directly with a table row.
    std::vector<bool> hiddenFlags() const {
        std::vector<bool> flags;
        for (int index : kWatched) flags.push_back(host.hidden(index));
        return flags;
    }
};

// Brightness is hidden for spheres and whenever blending is Normal, while Blending Mode itself is
// hidden only for spheres. Grid and both line types share Grid Options, and Material and Lighting
// appear only for Sphere and Surface.
TEST_F(Visibility, FollowsObjectTypeAndBlendingMode) {
    const bool H = true, S = false;
    const struct {
        ObjectType objectType;
        BlendingMode blendingMode;
        std::vector<bool> hidden;  // in kWatched order
    } cases[] = {
        {ObjectType::Point, BlendingMode::Add, {S, S, S, H, H, H, H, H}}, {ObjectType::Point, BlendingMode::Normal, {H, S, S, H, H, H, H, H}},
        {ObjectType::Sphere, BlendingMode::Add, {H, H, H, S, H, H, S, S}}, {ObjectType::Sphere, BlendingMode::Normal, {H, H, H, S, H, H, S, S}},
        {ObjectType::Surface, BlendingMode::Add, {S, S, H, H, S, H, S, S}}, {ObjectType::Surface, BlendingMode::Normal, {H, S, H, H, S, H, S, S}},
        {ObjectType::Grid, BlendingMode::Add, {S, S, H, H, H, S, H, H}}, {ObjectType::Grid, BlendingMode::Normal, {H, S, H, H, H, S, H, H}},
        {ObjectType::VerticalLines, BlendingMode::Add, {S, S, H, H, H, S, H, H}}, {ObjectType::VerticalLines, BlendingMode::Normal, {H, S, H, H, H, S, H, H}},
        {ObjectType::HorizontalLines, BlendingMode::Add, {S, S, H, H, H, S, H, H}}, {ObjectType::HorizontalLines, BlendingMode::Normal, {H, S, H, H, H, S, H, H}},
    };
    // The cases share one host, so each begins with the flags left by the one before. A rule that
    // only hid groups and never showed them again would fail on a later row.
    for (const auto& c : cases) {
        SCOPED_TRACE("object type " + std::to_string(choiceNumber(c.objectType)) + ", blending " +
                     std::to_string(choiceNumber(c.blendingMode)));
        // The popups are set before update() because it prepares the parameter array that the
        // rules then read.
        host.setPopup(kObjectTypeParam, choiceNumber(c.objectType));
        host.setPopup(kBlendingModeParam, choiceNumber(c.blendingMode));
        EXPECT_EQ(update(), PF_Err_NONE);
        EXPECT_EQ(hiddenFlags(), c.hidden);

        // Eight streams, in rule order, undoable false; nothing else touched.
        const auto flags = host.callsNamed("AEGP_SetDynamicStreamFlag");
        ASSERT_EQ(flags.size(), 8u);
        for (size_t i = 0; i < 8; ++i) {
            // The arguments are the stream's parameter index, the flag, undoable, and the wanted
            // state. All eight are written on each update, including those that do not change.
            EXPECT_EQ(flags[i].args, (std::vector<int64_t>{kWatched[i], AEGP_DynStreamFlag_HIDDEN, 0, c.hidden[i]}));
        }
        EXPECT_TRUE(returnedAll());
    }
}

// The first update hides Sphere Options, Material and Lighting, and the second must show them
// again while hiding the Point set, with no further update needed.
TEST_F(Visibility, PointToSphereInOnePass) {
    host.setPopup(kObjectTypeParam, choiceNumber(ObjectType::Point));
    ASSERT_EQ(update(), PF_Err_NONE);
    host.setPopup(kObjectTypeParam, choiceNumber(ObjectType::Sphere));
    ASSERT_EQ(update(), PF_Err_NONE);
    EXPECT_TRUE(host.hidden(kPointOptionsGroup));
    EXPECT_TRUE(host.hidden(kBlendingModeParam));
    EXPECT_TRUE(host.hidden(kBrightnessParam));
    EXPECT_FALSE(host.hidden(kSphereOptionsGroup));
    EXPECT_FALSE(host.hidden(kMaterialGroup));
    EXPECT_FALSE(host.hidden(kLightingGroup));
}

TEST_F(Visibility, UsesThePluginIdFromTheGlobalRecord) {
    ASSERT_EQ(update(), PF_Err_NONE);
    const GlobalData* global = globalDataOf(&host.inData());
    ASSERT_NE(global, nullptr);
    const auto effects = host.callsNamed("AEGP_GetNewEffectForEffect");
    ASSERT_EQ(effects.size(), 1u);
    // The plugin ID is the first argument of both the effect call and the stream calls, and it
    // must be the one stored at global setup.
    EXPECT_EQ(effects[0].args.at(0), global->pluginId);
    for (const vhost::Call& call : host.callsNamed("AEGP_GetNewEffectStreamByIndex"))
        EXPECT_EQ(call.args.at(0), global->pluginId);
    // The effect reference belongs to the caller, so the one obtained above must be disposed
    // exactly once.
    EXPECT_EQ(host.callsNamed("AEGP_DisposeEffect").size(), 1u);
}

TEST_F(Visibility, MissingSuitesNeverFailAndReleaseEverything) {
    const char* const suites[] = {"AEGP PF Interface Suite", "AEGP Stream Suite", "AEGP Dynamic Stream Suite",
                                  "AEGP Effect Suite", ""};
    host.setPopup(kObjectTypeParam, choiceNumber(ObjectType::Sphere));
    for (const char* suite : suites) {
        SCOPED_TRACE(*suite ? suite : "no basic suite");
        // Starting from fresh faults keeps the previous refusal from carrying over, so one thing
        // is missing at a time.
        host.faults() = vhost::Faults{};
        if (*suite)
            host.faults().refusedSuites.insert(suite);
        else
            host.faults().noBasicSuite = true;
        // Visibility is only cosmetic for the command: without a suite the groups stay as they are
        // and the command still succeeds.
        EXPECT_EQ(update(), PF_Err_NONE);
        EXPECT_TRUE(host.callsNamed("AEGP_SetDynamicStreamFlag").empty());
        EXPECT_FALSE(host.hidden(kSphereOptionsGroup));
        // Suites acquired before the refused one must be released on the early way out too, or the
        // balance no longer matches.
        EXPECT_TRUE(returnedAll());
    }
}

}  // namespace
