// Snapshots of the host's parameter array: fixed values as floats, popups and
// checkboxes as integers, the fog colour's bytes, layers as references.
#include <gtest/gtest.h>

#include <cstring>

#include "params/controls.h"
#include "params_fixture.h"
#include "tests/choice_printers.h"

using namespace vx;

namespace {

using Snapshot = RegisteredHost;

// The expected numbers are in the units of the control panel and not raw fixed values: anchorX is
// registered as 0x1360000 and reads 310 here.
TEST_F(Snapshot, DefaultsAsTheUserSeesThem) {
    const EffectSettings s = snapshotAt();
    EXPECT_EQ(s.objectType, ObjectType::Point);
    EXPECT_EQ(s.blendingMode, BlendingMode::Add);
    EXPECT_EQ(s.layerChannelToUse, DriverChannel::All);
    EXPECT_FLOAT_EQ(s.anchorX, 310.0f);
    EXPECT_FLOAT_EQ(s.cameraPositionZ, -623.5f);
    EXPECT_FLOAT_EQ(s.aperture, 25.0f);
    EXPECT_FLOAT_EQ(s.cameraRotationX, 360.0f);
    EXPECT_FLOAT_EQ(s.duplicatePositionOffsetZ, -200.0f);
    EXPECT_EQ(s.useCompositionCamera, 1);
    EXPECT_EQ(s.depthOfField, 0);
    EXPECT_EQ(s.duplicateSpreadFromCenter, 1);
    EXPECT_EQ(s.fogColorRed, 0);
    EXPECT_EQ(s.fogColorGreen, 0);
    EXPECT_EQ(s.fogColorBlue, 0);
}

TEST_F(Snapshot, FixedValuesBecomeFloatsInTheControlsUnits) {
    // Each value is the signed raw number divided by 65536: 0x8000 is 32768, giving 0.5, and
    // 0x80000000 is the lowest value, -32768. Each result fits a float exactly, so the checks
    // below can ask for equality without a tolerance.
    const struct {
        PF_Fixed raw;
        float value;
    } cases[] = {{0x8000, 0.5f}, {0x1360000, 310.0f}, {PF_Fixed(0xFD908000u), -623.5f},
                 {0, 0.0f},      {1, 1.0f / 65536},  {PF_Fixed(0x80000000u), -32768.0f}};
    for (const auto& c : cases) {
        host.prepare(PF_Cmd_RENDER);
        PF_ParamDef** params = host.paramArray();
        // The raw bits go straight into the array, so no conversion from double can round them
        // before the snapshot reads them.
        params[kBrightnessParam]->u.fd.value = c.raw;
        params[kLastValueParam]->u.fd.value = c.raw;
        EffectSettings s = takeSnapshot(params);
        EXPECT_EQ(s.brightness, c.value) << c.raw;
        EXPECT_EQ(s.duplicateSpreadZ, c.value) << c.raw;
    }
}

// Each field reads its own control.
TEST_F(Snapshot, FieldsReadTheirIndices) {
    // Pairs a settings field with the parameter index it must come from, spread from the start of
    // the list to its end. A control inserted or removed in the middle shifts the later indices
    // and breaks these pairs.
    const struct {
        float EffectSettings::*field;
        int index;
    } floats[] = {
        {&EffectSettings::brightness, 4},          {&EffectSettings::sphereDetail, 12},
        {&EffectSettings::gridYDownsample, 23},    {&EffectSettings::anchorZ, 29},
        {&EffectSettings::wrapZ, 54},              {&EffectSettings::viewAngle, 60},
        {&EffectSettings::aperture, 77},           {&EffectSettings::motionBlurQuality, 83},
        {&EffectSettings::diffuseBlue, 103},       {&EffectSettings::numberOfLights, 108},
        {&EffectSettings::spreadZ, 115},           {&EffectSettings::fogEndingDepth, 121},
        {&EffectSettings::applyDriverToPointSize, 135}, {&EffectSettings::driverBrightness, 138},
        {&EffectSettings::duplicateStart, 142},    {&EffectSettings::duplicateRotationAnchorX, 156},
        {&EffectSettings::duplicateSpreadZ, 164},
    };
    // Each control gets a value that tells its index, such as 60.25 for the view angle, so a field
    // reading its neighbour is off by at least 1. A quarter is exact both in 16.16 fixed point and
    // in float.
    for (const auto& f : floats) host.setFixed(f.index, f.index + 0.25);
    host.setPopup(kObjectTypeParam, choiceNumber(ObjectType::Sphere));
    host.setPopup(kBlendingModeParam, choiceNumber(BlendingMode::Normal));
    host.setPopup(kDriverChannelParam, choiceNumber(DriverChannel::Green));
    // The three checkboxes are set to the opposite of their defaults, so a snapshot that ignored
    // them would fail.
    host.setCheckbox(controlIndexOf("useCompositionCamera"), false);
    host.setCheckbox(controlIndexOf("depthOfField"), true);
    host.setCheckbox(controlIndexOf("duplicateSpreadFromCenter"), false);
    const EffectSettings s = snapshotAt();
    for (const auto& f : floats) EXPECT_EQ(s.*f.field, f.index + 0.25f) << "index " << f.index;
    EXPECT_EQ(s.objectType, ObjectType::Sphere);
    EXPECT_EQ(s.blendingMode, BlendingMode::Normal);
    EXPECT_EQ(s.layerChannelToUse, DriverChannel::Green);
    EXPECT_EQ(s.useCompositionCamera, 0);
    EXPECT_EQ(s.depthOfField, 1);
    EXPECT_EQ(s.duplicateSpreadFromCenter, 0);
    // This control shares its display name with duplicateSpreadFromCenter but was left at its
    // default. Reading 1 here while the other reads 0 shows that the two are not mixed up.
    EXPECT_EQ(s.spreadFromCenter, 1);
}

TEST_F(Snapshot, FogColourBytesWhateverTheAlpha) {
    for (uint8_t alpha : {0, 128, 255}) {
        // PF_Pixel lists alpha first, then red, green and blue. The colour bytes must arrive as
        // stored, neither scaled by alpha nor shifted by one channel.
        host.setColor(kFogColorParam, PF_Pixel{alpha, 255, 128, 0});
        const EffectSettings s = snapshotAt();
        EXPECT_EQ(s.fogColorRed, 255) << int(alpha);
        EXPECT_EQ(s.fogColorGreen, 128) << int(alpha);
        EXPECT_EQ(s.fogColorBlue, 0) << int(alpha);
    }
}

TEST_F(Snapshot, LayersReferToTheWorldsInTheArrayRead) {
    const EffectSettings s = snapshotAt();
    PF_ParamDef** params = host.paramArray();
    // The snapshot keeps a pointer into the parameter array and no copy of the layer, so its layer
    // fields are usable only as long as that array is.
    EXPECT_EQ(s.layerToUse, &params[kLayerToUseParam]->u.ld);
    EXPECT_EQ(s.driverLayerToUse, &params[kDriverLayerParam]->u.ld);
}

TEST_F(Snapshot, AgainFromAnUnchangedArrayIsIdentical) {
    host.setFixed(controlIndexOf("anchorX"), 12.345);
    host.setColor(kFogColorParam, PF_Pixel{9, 1, 2, 3});
    host.prepare(PF_Cmd_RENDER);
    const EffectSettings first = takeSnapshot(host.paramArray());
    const EffectSettings second = takeSnapshot(host.paramArray());
    // Walks the control table and compares field by field, since padding bytes between the members
    // of EffectSettings may differ between two equal snapshots.
    for (const Control& c : kControls) {
        // Controls without a settings field have no offset worth comparing.
        if (c.field.type == FieldType::None) continue;
        // A layer field is a pointer, the fog colour is three adjacent bytes, and the remaining
        // fields are four-byte floats or integers.
        const size_t size = c.field.type == FieldType::Layer ? sizeof(void*) : c.field.type == FieldType::ColorBytes ? 3 : 4;
        EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&first) + c.field.offset,
                              reinterpret_cast<const char*>(&second) + c.field.offset, size),
                  0)
            << c.field.name;
    }
}

TEST_F(Snapshot, ReadsNothingButTheArray) {
    host.prepare(PF_Cmd_RENDER);
    // Clearing after prepare leaves only calls made by takeSnapshot itself in the log.
    host.clearCalls();
    takeSnapshot(host.paramArray());
    EXPECT_TRUE(host.calls().empty());
}

TEST(ControlLookup, FindsControlsBySettingsField) {
    const struct {
        const char* field;
        int index;
    } cases[] = {{"objectType", 1}, {"layerToUse", 2}, {"viewAngle", 60}, {"fogColor", 119},
                 {"driverLayerToUse", 125}, {"duplicateSpreadZ", 164}};
    for (const auto& c : cases) {
        const Control* control = findControlByField(c.field);
        ASSERT_NE(control, nullptr) << c.field;
        EXPECT_EQ(control->index, c.index) << c.field;
        EXPECT_EQ(controlAt(c.index), control);
    }
    // The fog colour is one control whose field name is fogColor. Its single bytes are members of
    // the settings but not entries in the table.
    EXPECT_EQ(findControlByField("fogColorRed"), nullptr);
    EXPECT_EQ(findControlByField(""), nullptr);
    EXPECT_EQ(findControlByField("nothing"), nullptr);
    // Valid indices run from 1 to kParamCount - 1. The values just outside at both ends return
    // null, so callers must check the result.
    EXPECT_EQ(controlAt(0), nullptr);
    EXPECT_EQ(controlAt(kParamCount), nullptr);
}

}  // namespace
