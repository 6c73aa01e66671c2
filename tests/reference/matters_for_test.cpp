// What a control matters for, as the visibility rule decides it.
#include <gtest/gtest.h>

#include <string>

#include "reference/matters_for.h"

namespace {

// Looks up a control, asks which object types and blending modes it matters for, and compares the
// resulting sentence. A second test feeds hand-made combinations straight to the text function.
struct Case {
    const char* field;  // or, for a row without a field, its host index
    int index;
    const char* text;
};

// A field name takes precedence and the index is then ignored. The lookup result is dereferenced
// at once, so each row must name an existing control.
const vx::Control& controlOf(const Case& c) {
    return c.field ? *vx::findControlByField(c.field) : *vx::controlAt(c.index);
}

class MattersFor : public testing::TestWithParam<Case> {};

TEST_P(MattersFor, NamesTheObjectTypesAndModesThatShowIt) {
    EXPECT_EQ(vref::mattersForText(vref::mattersFor(controlOf(GetParam()))), GetParam().text);
}

// When all listed types share the same limited mode, as for brightness, the mode is said once at
// the end.
INSTANTIATE_TEST_SUITE_P(
    Controls, MattersFor,
    testing::Values(Case{"viewAngle", 0, "every object type and blending mode"},
                    Case{"pointSize", 0, "Point"},
                    Case{"sphereSize", 0, "Sphere"},
                    Case{"shine", 0, "Sphere, Surface"},
                    Case{"numberOfLights", 0, "Sphere, Surface"},
                    Case{"gridSize", 0, "Grid, Vertical Lines, Horizontal Lines"},
                    Case{"blendingMode", 0, "Point, Surface, Grid, Vertical Lines, Horizontal Lines"},
                    Case{"brightness", 0,
                         "Point, Surface, Grid, Vertical Lines, Horizontal Lines with Blending Mode Add"},
                    Case{nullptr, 99, "Sphere, Surface"},       // end of Material / Ambient
                    Case{nullptr, 24, "Grid, Vertical Lines, Horizontal Lines"}));  // end of Grid Options

TEST(MattersForText, SaysPerObjectTypeWhenTheModesDiffer) {
    using vx::BlendingMode;
    using vx::ObjectType;
    // Point comes with both modes and is named alone; Surface comes with Add only, so its mode
    // follows in brackets.
    EXPECT_EQ(vref::mattersForText({{ObjectType::Point, BlendingMode::Normal},
                                    {ObjectType::Point, BlendingMode::Add},
                                    {ObjectType::Surface, BlendingMode::Add}}),
              "Point, Surface (Add)");
    EXPECT_EQ(vref::mattersForText({}), "nothing");
}

}  // namespace
