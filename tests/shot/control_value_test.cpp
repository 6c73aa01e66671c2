// A control's value read from text (--set) and from JSON (a look, a composition
// file) against the catalog, and the catalog against what the loaded plug-in
// registers, so that checking with no plug-in loaded checks what it would.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "composition/composition_error.h"
#include "composition/control_fields.h"
#include "composition/look_file.h"
#include "composition/param_catalog.h"
#include "composition/shot_error.h"
#include "params/controls.h"
#include "session/plugin_session.h"
#include "session/set_values.h"

namespace {

using vshot::ParamKind;

// Anything outside the four named types counts as a number, including the group markers. Callers
// therefore have to leave groups out first, or they would pass as numeric controls.
ParamKind kindOf(PF_ParamType type) {
    switch (type) {
        case PF_Param_POPUP: return ParamKind::Popup;
        case PF_Param_CHECKBOX: return ParamKind::Checkbox;
        case PF_Param_COLOR: return ParamKind::Color;
        case PF_Param_LAYER: return ParamKind::Layer;
        default: return ParamKind::Number;
    }
}

// Brings a registered default into the catalog's form of three numbers, with unused places set to
// 0, so that the two can be compared whole.
vshot::Value registeredDefault(const PF_ParamDef& def) {
    switch (def.param_type) {
        case PF_Param_POPUP: return {double(def.u.pd.dephault), 0, 0};
        // Any nonzero default counts as on and becomes exactly 1.
        case PF_Param_CHECKBOX: return {def.u.bd.dephault ? 1.0 : 0.0, 0, 0};
        case PF_Param_COLOR:
            return {double(def.u.cd.dephault.red), double(def.u.cd.dephault.green), double(def.u.cd.dephault.blue)};
        // A layer's default is no layer, written as -1 just as a null in a composition file is.
        case PF_Param_LAYER: return {-1, 0, 0};
        // The plug-in registers these as 16.16 fixed point, while the catalog keeps plain numbers.
        default: return {fixedToDouble(def.u.fd.dephault), 0, 0};
    }
}

TEST(ControlCatalog, IsWhatTheLoadedPlugInRegisters) {
    vshot::PluginSession session(VOXTERA_PLUGIN_FILE);
    // Must come before registeredControls, which lists what the plug-in registers here.
    session.setUpParameters();
    const std::vector<vshot::RegisteredControl> controls = session.registeredControls();
    const vshot::ParamCatalog& catalog = vshot::paramCatalog();
    const std::vector<std::string>& fields = vshot::controlFieldNames();

    // Every control but the groups carries a value and is in the catalog at its index.
    ASSERT_EQ(controls.size(), size_t(vx::kFirstControlIndex + vx::kControlCount));
    size_t valued = 0;
    // Starts at 1 because parameter 0 is the effect's own input layer in the After Effects
    // interface and not a control.
    for (size_t i = 1; i < controls.size(); ++i) {
        const PF_ParamType type = controls[i].def.param_type;
        if (type == PF_Param_GROUP_START || type == PF_Param_GROUP_END) continue;
        ++valued;
        // Using at() makes a list of names that is too short end the test with an exception
        // instead of reading past the end.
        const vshot::ParamInfo* p = vshot::findParam(catalog, fields.at(i));
        ASSERT_NE(p, nullptr) << "control " << i << " " << controls[i].def.name;
        EXPECT_EQ(size_t(p->index), i);
    }
    // The loop has shown that each registered control with a value is in the catalog. Equal counts
    // then show that the catalog has nothing beyond them.
    EXPECT_EQ(catalog.size(), valued);

    for (const vshot::ParamInfo& p : catalog) {
        SCOPED_TRACE(p.field);
        // Stops the test before a bad index is used on the next line.
        ASSERT_LT(size_t(p.index), controls.size());
        const vshot::RegisteredControl& c = controls[size_t(p.index)];
        EXPECT_EQ(fields[size_t(p.index)], p.field);
        EXPECT_EQ(std::string(c.def.name), p.name);
        EXPECT_EQ(kindOf(c.def.param_type), p.kind);
        EXPECT_EQ(registeredDefault(c.def), p.defaultValue);
        // The definition keeps its values in a union, so the range may be read only when the
        // control really is a number.
        if (p.kind == ParamKind::Number) {
            EXPECT_EQ(fixedToDouble(c.def.u.fd.valid_min), p.validMin);
            EXPECT_EQ(fixedToDouble(c.def.u.fd.valid_max), p.validMax);
        }
        if (p.kind == ParamKind::Popup) {
            std::vector<std::string> registered = vshot::splitChoices(c.choices);
            // The plug-in gives the choices as one text and their count separately, so the two
            // have to agree before the names are compared.
            ASSERT_EQ(size_t(c.def.u.pd.num_choices), registered.size());
            EXPECT_EQ(registered, p.choices);
        }
    }
}

// The value --set gives, or nullopt when it is refused.
std::optional<vshot::Value> typed(const std::string& field, const std::string& text) {
    const vshot::ParamCatalog& catalog = vshot::paramCatalog();
    try {
        // Builds the argument as it would be typed, then takes the same two steps as the option:
        // split it into name and text, then check it against the catalog.
        const vshot::SetArgument arg = vshot::parseSetArgument(field + "=" + text, vshot::controlFieldNames());
        // A constant value is kept as a track with a single key. The at() calls throw if either
        // list is empty, and that exception is not caught below, so it can't pass for a refusal.
        return vshot::checkSetValues({arg}, catalog).at(0).track.keys.at(0).value;
    } catch (const vshot::ShotInputError& e) {
        // A refusal counts only if its message repeats the option, so that the user can tell which
        // --set is meant.
        EXPECT_NE(std::string(e.what()).find("--set " + field + "="), std::string::npos) << e.what();
        return std::nullopt;
    }
}

// The value a look file gives, or nullopt when it is refused.
std::optional<vshot::Value> inFile(const std::string& field, const std::string& json) {
    try {
        const vshot::Look look =
            vshot::parseLookText("{\"" + field + "\": " + json + "}", "look.json", vshot::paramCatalog());
        return look.params.at(0).track.keys.at(0).value;
    } catch (const vshot::CompositionError& e) {
        EXPECT_NE(std::string(e.what()).find("look.json:1:"), std::string::npos) << e.what();
        return std::nullopt;
    }
}

// Adds the quotes and escapes nothing, so the text must hold no quote or backslash of its own.
std::string quotedJson(const std::string& text) { return "\"" + text + "\""; }

TEST(ControlValue, TextAndJsonGiveOneValueAndOneRefusal) {
    struct Case {
        const char* field;
        const char* text;  // after --set field=
        const char* json;  // the same value in its JSON form
        std::optional<vshot::Value> value;
    };
    // An empty optional, equal to what typed and inFile return for a refusal.
    const std::optional<vshot::Value> refused;
    // Ranges are judged after rounding to steps of 1/65536, about 0.000015. 179.000001 is less
    // than a tenth of a step over and rounds to 179, so it is accepted, yet the value returned is
    // the one written. 179.0001 is over six steps too high. 0.99999 is about two thirds of a step
    // below 1 and rounds to the step beneath it, so both are refused.
    const Case cases[] = {
        {"viewAngle", "60", "60", vshot::Value{60, 0, 0}},
        {"viewAngle", "12.5", "12.5", vshot::Value{12.5, 0, 0}},
        {"viewAngle", "179", "179", vshot::Value{179, 0, 0}},
        // The plug-in receives 16.16: this is 179 there.
        {"viewAngle", "179.000001", "179.000001", vshot::Value{179.000001, 0, 0}},
        {"viewAngle", "179.0001", "179.0001", refused},
        {"viewAngle", "0.99999", "0.99999", refused},
        {"cameraPositionZ", "-623.5", "-623.5", vshot::Value{-623.5, 0, 0}},
        {"viewAngle", "abc", "true", refused},
        {"objectType", "Sphere", "\"Sphere\"", vshot::Value{2, 0, 0}},
        {"objectType", "horizontal lines", "\"HORIZONTAL LINES\"", vshot::Value{6, 0, 0}},
        {"objectType", "3", "3", vshot::Value{3, 0, 0}},
        {"objectType", "3.0", "3.0", vshot::Value{3, 0, 0}},
        {"objectType", "7", "7", refused},
        {"objectType", "2.5", "2.5", refused},
        {"objectType", "Cube", "\"Cube\"", refused},
        {"enableFog", "on", "true", vshot::Value{1, 0, 0}},
        {"enableFog", "off", "false", vshot::Value{0, 0, 0}},
        {"enableFog", "maybe", "null", refused},
        {"fogColor", "255,128,0", "[255, 128, 0]", vshot::Value{255, 128, 0}},
        {"fogColor", "#FF8000", "[255, 128, 0]", vshot::Value{255, 128, 0}},
        {"fogColor", "white", "[255, 255, 255]", vshot::Value{255, 255, 255}},
        {"fogColor", "256,0,0", "[256, 0, 0]", refused},
        {"fogColor", "1,2", "[1, 2]", refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text + " / " + c.json);
        // Each row is read three ways that must agree: typed, in its JSON form, and as a JSON
        // string of the typed text. So "60" in quotes is a number here, and "#FF8000" gives 255,
        // 128, 0.
        EXPECT_EQ(typed(c.field, c.text), c.value);
        EXPECT_EQ(inFile(c.field, c.json), c.value);
        // A string in a file reads as the same text typed.
        EXPECT_EQ(inFile(c.field, quotedJson(c.text)), c.value);
    }
}

}  // namespace
