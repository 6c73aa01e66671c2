/*
 * Checks how a `--set KEY=VALUE` text becomes a host value, and how a bad one is refused. A small
 * hand-made catalog stands in for the plug-in's controls, so the tests need no host and no
 * plug-in. Each text goes through parsing against the field names, a lookup in the catalog and a
 * check against that control's kind and range. Good texts must end as a track with one key; bad
 * ones must throw a ShotInputError whose message lets the user mend the argument. The last two
 * tests call the list check and the name suggestions directly.
 */
#include "session/set_values.h"

#include <gtest/gtest.h>


#include "composition/shot_error.h"
#include "hostapi/fixed_point.h"
#include "params/choices.h"

using namespace vx;

namespace {

using vshot::ParamKind;

vshot::ParamInfo control(int index, const char* field, const char* name, ParamKind kind) {
    vshot::ParamInfo p;
    p.index = index;
    p.field = field;
    p.name = name;
    p.kind = kind;
    return p;
}

// A Number control with limits. The tests treat both ends as allowed: with 1 to 179, the values 1
// and 179 pass while 0.99999 and 180 are refused.
vshot::ParamInfo slider(int index, const char* field, const char* name, double validMin, double validMax) {
    vshot::ParamInfo p = control(index, field, name, ParamKind::Number);
    p.validMin = validMin;
    p.validMax = validMax;
    return p;
}

// A few controls as the catalog describes them, at their own indices.
struct Fixture {
    // Field names by control index. The position in this vector has to equal the `index` of the
    // matching catalog entry; slots 0 and 7 stay empty because no control has those indices.
    std::vector<std::string> fields;
    vshot::ParamCatalog catalog;
    Fixture() : fields(8) {
        fields[1] = "objectType";
        catalog.push_back(control(1, "objectType", "Object Type", ParamKind::Popup));
        // Order matters: a choice's number is its position counted from 1, so "objectType=3" means
        // Surface, and 0 and 7 fall outside 1-6.
        catalog.back().choices = {"Point", "Sphere", "Surface", "Grid", "Vertical Lines", "Horizontal Lines"};
        fields[2] = "layerToUse";
        catalog.push_back(control(2, "layerToUse", "Layer to use", ParamKind::Layer));
        fields[3] = "viewAngle";
        catalog.push_back(slider(3, "viewAngle", "View Angle", 1, 179));
        fields[4] = "cameraPositionZ";
        catalog.push_back(slider(4, "cameraPositionZ", "Z", -10000, 10000));
        fields[5] = "enableFog";
        catalog.push_back(control(5, "enableFog", "Enable Fog", ParamKind::Checkbox));
        fields[6] = "fogColor";
        catalog.push_back(control(6, "fogColor", "Fog Color", ParamKind::Color));
    }
    // Takes the same two steps for every text. The lookup result is dereferenced at once, so an
    // unknown key must have thrown by then, and each name in `fields` needs a catalog entry.
    vshot::EffectParam check(const std::string& text) const {
        const vshot::SetArgument arg = vshot::parseSetArgument(text, fields);
        return vshot::checkSetValue(arg, *vshot::findParam(catalog, arg.key));
    }
};

TEST(SetValues, AcceptsEveryFormOfGoodValue) {
    Fixture f;
    struct Case {
        const char* text;
        int index;
        vshot::Value value;  // as the host holds it: choice number, 0/1, colour bytes
    };
    // Covers choices by name in either letter case and by number, both ends of a range, a key in
    // the wrong case ("viewangle"), and one colour written two ways: #FF8000 is 255,128,0.
    const Case cases[] = {
        {"objectType=Sphere", 1, {double(choiceNumber(ObjectType::Sphere)), 0, 0}},
        {"objectType=horizontal lines", 1, {double(choiceNumber(ObjectType::HorizontalLines)), 0, 0}},
        {"objectType=3", 1, {double(choiceNumber(ObjectType::Surface)), 0, 0}},
        {"viewAngle=60", 3, {60, 0, 0}},
        {"viewAngle=1", 3, {1, 0, 0}},
        {"viewAngle=179", 3, {179, 0, 0}},
        {"viewangle=12.5", 3, {12.5, 0, 0}},
        {"cameraPositionZ=-623.5", 4, {-623.5, 0, 0}},
        {"enableFog=on", 5, {1, 0, 0}},
        {"enableFog=TRUE", 5, {1, 0, 0}},
        {"enableFog=1", 5, {1, 0, 0}},
        {"enableFog=off", 5, {0, 0, 0}},
        {"enableFog=0", 5, {0, 0, 0}},
        {"fogColor=255,128,0", 6, {255, 128, 0}},
        {"fogColor=#FF8000", 6, {255, 128, 0}},
        {"fogColor=white", 6, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        const vshot::EffectParam v = f.check(c.text);
        EXPECT_EQ(v.info.index, c.index) << c.text;
        // Stops the test here on a mismatch, since front() on an empty key list is undefined.
        ASSERT_EQ(v.track.keys.size(), 1u) << c.text;
        EXPECT_EQ(v.track.keys.front().value, c.value) << c.text;
    }
}

TEST(SetValues, RefusesBadValuesNamingKeyAndWhatIsAllowed) {
    Fixture f;
    struct Case {
        const char* text;
        std::vector<const char*> mustSay;
    };
    // Each text is paired with fragments its message must contain, not the full wording, so
    // messages can be rephrased around them. The split literal "\xff\xff" "ere" is deliberate: `e`
    // is a hex digit, and unsplit it would be read as part of the escape.
    const Case cases[] = {
        {"objectType", {"expected KEY=VALUE"}},
        {"=3", {"expected KEY=VALUE"}},
        {"objectTyp=Sphere", {"unknown key \"objectTyp\"", "did you mean objectType", "voxtera params"}},
        {"nothingLikeIt=1", {"unknown key \"nothingLikeIt\"", "voxtera params"}},
        {"fog=1", {"unknown key", "enableFog", "fogColor"}},
        {"objectType=Cube", {"objectType", "\"Object Type\"", "Point, Sphere, Surface, Grid, Vertical Lines, Horizontal Lines", "1-6"}},
        {"objectType=0", {"objectType", "1-6"}},
        {"objectType=7", {"objectType", "1-6"}},
        {"objectType=2.5", {"objectType", "1-6"}},
        {"viewAngle=180", {"viewAngle", "\"View Angle\"", "from 1 to 179"}},
        {"viewAngle=0.99999", {"viewAngle", "from 1 to 179"}},
        {"viewAngle=-5", {"viewAngle", "from 1 to 179"}},
        {"viewAngle=abc", {"viewAngle", "from 1 to 179", "not a number"}},
        {"viewAngle=", {"viewAngle", "not a number"}},
        {"viewAngle=nan", {"viewAngle", "not a number"}},
        {"viewAngle=60deg", {"viewAngle", "not a number"}},
        {"cameraPositionZ=10000.1", {"cameraPositionZ", "from -10000 to 10000"}},
        {"enableFog=maybe", {"enableFog", "on/off", "1/0", "true/false"}},
        {"fogColor=256,0,0", {"fogColor", "r,g,b", "#rrggbb"}},
        {"fogColor=#12345", {"fogColor", "#rrggbb"}},
        {"fogColor=1,2", {"fogColor", "r,g,b"}},
        {"layerToUse=photo.png", {"layerToUse", "--source-layer"}},
        // Bytes that are not UTF-8 are refused like any other text, not a crash.
        {"objectType=Sph\xff\xff" "ere", {"objectType", "1-6"}},
        {"viewAngle=6\xfe", {"viewAngle", "not a number"}},
        {"enableFog=\xc3", {"enableFog", "on/off"}},
        {"fogColor=#ff\xff", {"fogColor", "#rrggbb"}},
    };
    for (const Case& c : cases) {
        try {
            f.check(c.text);
            // Reached when nothing was thrown. Any exception type other than ShotInputError
            // escapes the catch and fails the whole test.
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const vshot::ShotInputError& e) {
            const std::string message = e.what();
            // The message has to quote the argument as it was typed, bytes that are not UTF-8
            // included.
            EXPECT_NE(message.find(std::string("--set ") + c.text), std::string::npos) << message;
            for (const char* part : c.mustSay) EXPECT_NE(message.find(part), std::string::npos) << message;
        }
    }
}

TEST(SetValues, ChecksAllBeforeAnyIsKept) {
    Fixture f;
    // Parsing alone does not look at ranges: 600 is past the limit of 179, yet this line must
    // pass, because a throw here would be outside the EXPECT_THROW below.
    std::vector<vshot::SetArgument> args = {vshot::parseSetArgument("viewAngle=60", f.fields),
                                           vshot::parseSetArgument("viewAngle=600", f.fields)};
    EXPECT_THROW(vshot::checkSetValues(args, f.catalog), vshot::ShotInputError);
}

TEST(SetValues, CloseNamesPutContainingNamesFirst) {
    // Slot 0 is empty as in a real field list. "spreadx" differs from "spreadX" in case alone, so
    // that name must lead; "duplicateSpreadX" merely contains it, and "viewAngle" has nothing in
    // common with it and must not be offered.
    std::vector<std::string> fields = {"", "spreadX", "spreadY", "duplicateSpreadX", "viewAngle"};
    std::vector<std::string> close = vshot::closeFieldNames("spreadx", fields);
    ASSERT_GE(close.size(), 2u);
    EXPECT_EQ(close[0], "spreadX");
    EXPECT_EQ(std::count(close.begin(), close.end(), "viewAngle"), 0);
}

}  // namespace
