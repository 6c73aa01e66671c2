// Registration as the host receives it: one add_param per control, in order,
// each definition carrying exactly its kind's fields.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "host/host.h"
#include "hostapi/fixed_point.h"
#include "params/controls.h"
#include "params/effect_settings.h"

using namespace vx;

namespace {

constexpr PF_Fixed fixed(double v) { return fixedFromDouble(v); }

// Calls registerParameters directly instead of going through dispatchCommand, so the tests see its
// own return code and its own write to num_params.
struct Registration : ::testing::Test {
    PF_Err registerAll() {
        host.prepare(PF_Cmd_PARAMS_SETUP);
        // A marker value that no successful registration leaves behind. The refusal test relies on
        // it to show that num_params is untouched after a failure.
        host.outData().num_params = 12345;
        host.clearCalls();
        return registerParameters(&host.inData(), &host.outData());
    }
    // Index 0 is not one of the added controls, so those run from 1 to 166. An index past the end
    // throws from at() instead of reading stray memory.
    const PF_ParamDef& def(int index) { return host.definitions().at(size_t(index)); }
    vhost::Host host;
};

TEST_F(Registration, AddsEveryControlInOrderAndReportsTheCount) {
    ASSERT_EQ(registerAll(), PF_Err_NONE);
    // The count includes index 0, the effect's input layer, which is never added: 166 add_param
    // calls plus 1 gives 167.
    EXPECT_EQ(host.outData().num_params, 167);
    const auto adds = host.callsNamed("add_param");
    ASSERT_EQ(adds.size(), 166u);
    // Disk IDs identify the controls in saved projects.
    const int diskIds[166] = {
        2,   322, 1,   352, 130, 131, 132, 133, 134, 111, 19,  321, 14,  15,  112, 137, 138, 139, 140, 141, 142,
        143, 144, 145, 135, 113, 4,   5,   6,   9,   114, 20,  21,  22,  115, 116, 7,   8,   10,  117, 118, 11,
        12,  13,  119, 122, 16,  17,  18,  123, 124, 23,  24,  25,  125, 136, 150, 3,   354, 353, 153, 154, 155,
        156, 157, 158, 159, 160, 161, 162, 315, 316, 317, 318, 319, 355, 356, 152, 391, 392, 395, 396, 393, 394,
        167, 324, 325, 329, 169, 183, 180, 181, 182, 184, 190, 191, 192, 193, 194, 185, 186, 187, 188, 189, 168,
        397, 399, 400, 398, 170, 351, 350, 176, 177, 178, 171, 388, 385, 389, 386, 387, 384, 173, 174, 179, 304,
        303, 305, 302, 309, 310, 311, 312, 313, 314, 308, 306, 307, 175, 357, 359, 382, 370, 383, 360, 362, 363,
        364, 361, 365, 367, 368, 369, 366, 380, 371, 372, 373, 374, 375, 381, 376, 377, 378, 379, 358};
    // The list is zero-based while parameter indices start at 1, so diskIds[0], which is 2,
    // belongs to index 1.
    for (int i = 0; i < 166; ++i) {
        SCOPED_TRACE("index " + std::to_string(i + 1));
        // An insertion index of -1 appends the control at the end, so the order of the calls alone
        // decides each control's index.
        EXPECT_EQ(adds[size_t(i)].args.at(0), -1);
        EXPECT_EQ(adds[size_t(i)].args.at(2), diskIds[i]);
        EXPECT_EQ(def(i + 1).uu.id, diskIds[i]);
    }
}

// Each definition is what its table row says and zero everywhere else.
TEST_F(Registration, DefinitionsCarryOnlyTheirKindsFields) {
    ASSERT_EQ(registerAll(), PF_Err_NONE);
    ASSERT_EQ(host.definitions().size(), 167u);
    for (const Control& c : kControls) {
        SCOPED_TRACE("index " + std::to_string(c.index));
        const PF_ParamDef& got = def(c.index);
        PF_ParamDef want;
        // The final comparison covers raw bytes, so padding and the unused part of the union must
        // be zero too. Member initialisation would not guarantee that.
        std::memset(&want, 0, sizeof want);
        want.uu.id = c.diskId;
        // Stopping one byte short keeps the last byte zero from the memset, so the name stays
        // terminated. strncpy also pads a shorter name with zeros, which the byte comparison
        // needs.
        std::strncpy(want.name, c.name, sizeof want.name - 1);
        switch (c.kind) {
            case ControlKind::Popup:
                want.param_type = PF_Param_POPUP;
                want.flags = PF_ParamFlag_SUPERVISE;
                want.u.pd.num_choices = A_short(c.numChoices);
                want.u.pd.dephault = A_short(c.dflt);
                want.u.pd.value = c.dflt;
                // Taking over the host's pointer keeps the byte comparison from failing on an
                // address. The text behind it is compared separately on the next line.
                want.u.pd.u.namesptr = got.u.pd.u.namesptr;  // the host keeps its own copy
                EXPECT_EQ(host.choiceStrings().at(size_t(c.index)), c.choices);
                break;
            case ControlKind::Layer:
                want.param_type = PF_Param_LAYER;
                want.layer_default = PF_LayerDefault_NONE;
                break;
            case ControlKind::FixedSlider:
                want.param_type = PF_Param_FIX_SLIDER;
                // The default goes in twice, as the current value and as the default, so a newly
                // applied effect starts at its default. The closing zero is the display flags.
                want.u.fd = {c.dflt, c.validMin, c.validMax, c.sliderMin, c.sliderMax, c.dflt, A_short(c.decimals), 0};
                break;
            case ControlKind::Checkbox:
                want.param_type = PF_Param_CHECKBOX;
                want.flags = PF_ParamFlag_SUPERVISE;
                want.u.bd.value = want.u.bd.dephault = c.dflt;
                // The label pointer must be set even though the label is empty. It is checked here
                // because the expected record then adopts it, which would hide a null from the
                // byte comparison.
                ASSERT_NE(got.u.bd.u.nameptr, nullptr);
                EXPECT_STREQ(got.u.bd.u.nameptr, "");
                want.u.bd.u.nameptr = got.u.bd.u.nameptr;
                break;
            case ControlKind::Color:
                want.param_type = PF_Param_COLOR;
                want.u.cd.value = want.u.cd.dephault = c.colorDefault;
                break;
            case ControlKind::GroupStart: want.param_type = PF_Param_GROUP_START; break;
            case ControlKind::GroupEnd: want.param_type = PF_Param_GROUP_END; break;
        }
        // A field set for the wrong kind, such as a stray flag on a slider, fails here because the
        // expected record holds zero in that place.
        EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0);
    }
}

TEST_F(Registration, SpotValuesAsListed) {
    ASSERT_EQ(registerAll(), PF_Err_NONE);
    // Aperture: default above its valid maximum.
    EXPECT_EQ(def(77).u.fd.dephault, fixed(25));
    EXPECT_EQ(def(77).u.fd.valid_min, fixed(1));
    EXPECT_EQ(def(77).u.fd.valid_max, fixed(10));
    // Sphere Detail: the slider spans more than the valid range.
    EXPECT_EQ(def(12).u.fd.slider_max, fixed(150));
    EXPECT_EQ(def(12).u.fd.valid_max, fixed(25));
    EXPECT_EQ(def(12).u.fd.precision, 0);
    // Camera position Z.
    EXPECT_EQ(uint32_t(def(64).u.fd.dephault), 0xFD908000u);
    EXPECT_EQ(def(64).u.fd.precision, 3);
    // Fixed values hold the whole part in the upper 16 bits, so 0x136 there is 310.0. The camera
    // value above works the same way: 0xFD90 is -624 as a signed number, and the low half 0x8000
    // adds 0.5, giving -623.5.
    EXPECT_EQ(def(27).u.fd.dephault, 0x1360000);
    // Blending Mode defaults to Add.
    EXPECT_EQ(def(3).u.pd.dephault, 2);
    // The bar separates the choices, which count from 1 in this order: Point is 1 and Horizontal
    // Lines is 6. Reordering the text would change what a stored number means.
    EXPECT_EQ(host.choiceStrings().at(1), "Point|Sphere|Surface|Grid|Vertical Lines|Horizontal Lines");
    EXPECT_EQ(host.choiceStrings().at(126), "All|Alpha|Red|Blue|Green");
    // Fog colour: opaque black.
    EXPECT_EQ(def(119).u.cd.dephault.alpha, 255);
    EXPECT_EQ(def(119).u.cd.dephault.red, 0);
    // Same names, told apart by index and disk ID.
    EXPECT_STREQ(def(2).name, "Layer to use");
    EXPECT_STREQ(def(125).name, "Layer to use");
    EXPECT_EQ(def(2).uu.id, 322);
    EXPECT_EQ(def(125).uu.id, 179);
    EXPECT_STREQ(def(111).name, "Spread From Center");
    EXPECT_STREQ(def(161).name, "Spread From Center");
    EXPECT_EQ(def(111).uu.id, 351);
    EXPECT_EQ(def(161).uu.id, 381);
}

TEST_F(Registration, SuperviseFlagsOnThePopupsAndCheckboxesOnly) {
    ASSERT_EQ(registerAll(), PF_Err_NONE);
    // The host sends PF_Cmd_USER_CHANGED_PARAM when a supervised control changes. Object type (1)
    // and blending mode (3) need the flag because the hidden groups depend on them.
    const std::set<int> supervised = {1, 3, 58, 59, 80, 81, 86, 87, 88, 107, 111, 118, 124, 126, 141, 161};
    for (int index = 1; index <= 166; ++index) {
        EXPECT_EQ(def(index).flags, supervised.count(index) ? PF_ParamFlag_SUPERVISE : PF_ParamFlag_NONE)
            << "index " << index;
        EXPECT_EQ(def(index).ui_flags, 0) << "index " << index;
    }
}

TEST_F(Registration, GroupEndsAreUnnamedAndSkipTheStringCopy) {
    ASSERT_EQ(registerAll(), PF_Err_NONE);
    int ends = 0;
    for (int index = 1; index <= 166; ++index) {
        if (def(index).param_type != PF_Param_GROUP_END) continue;
        ++ends;
        EXPECT_EQ(def(index).name[0], '\0') << "index " << index;
    }
    EXPECT_EQ(ends, 30);
    // Each named control copies its name through one host strcpy call, and group ends make none:
    // 166 less 30 leaves 136 calls.
    EXPECT_EQ(host.callsNamed("strcpy").size(), 166u - 30u);
}

TEST_F(Registration, RefusalStopsAtThatControl) {
    // Positions count from 1 and take in the first, the last, and controls in between.
    for (int failAt : {1, 2, 77, 165, 166}) {
        // One code is a standard error and the other an arbitrary number, which shows that the
        // host's code is handed back unchanged and not mapped to a general failure.
        for (PF_Err code : {PF_Err(PF_Err_OUT_OF_MEMORY), PF_Err(12345)}) {
            SCOPED_TRACE("refused control " + std::to_string(failAt) + ", code " + std::to_string(code));
            host.faults().addParamFailAt = failAt;
            host.faults().addParamCode = code;
            EXPECT_EQ(registerAll(), code);
            // The refused call is itself recorded, so refusing control 77 leaves exactly 77 calls
            // and none after it.
            EXPECT_EQ(host.callsNamed("add_param").size(), size_t(failAt));
            // The count is reported only once all controls are in, so the marker from registerAll
            // survives a refusal.
            EXPECT_EQ(host.outData().num_params, 12345);
        }
    }
}

}  // namespace
