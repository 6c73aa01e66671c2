// The frei0r parameters' mapping as hosts use it: hosts that keep a default as
// the text they showed (Kdenlive writes MLT's 6-digit defaults into projects)
// must still leave the look's value in force, and the ends of 0 to 1 must reach
// the ends of each control's slider.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "frei0r/host_params.h"

namespace {

using vfrei0r::HostParam;
using vfrei0r::HostValue;

// %g keeps six significant digits, so a default of 1/3 becomes the text 0.333333 and strtod gives
// back a double slightly below the original.
double shownAsText(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return std::strtod(text, nullptr);
}

TEST(Frei0rParams, DefaultsAsHostsPrintThemLeaveTheLook) {
    for (const HostParam& p : vfrei0r::hostParams()) {
        const HostValue shown{shownAsText(p.dflt[0]), shownAsText(p.dflt[1]), shownAsText(p.dflt[2])};
        EXPECT_TRUE(vfrei0r::isDefault(p, p.dflt)) << p.control->field.name;
        // An exact comparison would fail here for a default with more than six significant digits,
        // so isDefault has to allow for the rounding.
        EXPECT_TRUE(vfrei0r::isDefault(p, shown)) << p.control->field.name << " shown as " << shown[0];
    }
}

TEST(Frei0rParams, EndsReachTheSliderEnds) {
    for (const HostParam& p : vfrei0r::hostParams()) {
        if (p.control->kind != vx::ControlKind::FixedSlider) continue;
        EXPECT_EQ(fixedRounded(vfrei0r::controlValue(p, {0, 0, 0})[0]), p.control->sliderMin) << p.control->field.name;
        EXPECT_EQ(fixedRounded(vfrei0r::controlValue(p, {1, 0, 0})[0]), p.control->sliderMax) << p.control->field.name;
    }
}

// The reference points into the list hostParams() gives, so that list must outlive the call. An
// unknown name throws, so a misspelt case fails the test.
const HostParam& named(const char* field) {
    for (const HostParam& p : vfrei0r::hostParams())
        if (std::string(p.control->field.name) == field) return p;
    throw std::runtime_error(field);
}

TEST(Frei0rParams, ValuesLandOnTheControl) {
    struct Case {
        const char* field;
        double value;
        const char* shown;
    } cases[] = {
        {"objectType", 0, "Point"},          {"objectType", 0.2, "Sphere"},
        {"objectType", 0.29, "Sphere"},      {"objectType", 0.31, "Surface"},
        {"objectType", 1, "Horizontal Lines"}, {"blendingMode", 0.49, "Normal"},
        {"sphereSize", 0.25, "5.75"},        {"sphereXDownsample", 0.5, "26"},  // 25.5 rounds to a whole number
        {"cameraPositionZ", 0.18825, "-623.5"}, {"enableFog", 0.5, "on"},
        {"enableFog", 0.49, "off"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vfrei0r::controlValueText(named(c.field), {c.value, 0, 0}), c.shown) << c.field << " " << c.value;
    // A colour uses all three components, each scaled to 0 to 255: 0.5 gives 127.5, which rounds
    // up to 128.
    EXPECT_EQ(vfrei0r::controlValueText(named("fogColor"), {1, 0.5, 0}), "[255, 128, 0]");
}

TEST(Frei0rParams, OutOfRangeIsClampedAndSaidSo) {
    // NaN needs a case of its own because it compares false against both 0 and 1, so plain range
    // tests would let it through; it has to become 0 and count as clamped.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        HostValue given, kept;
        bool clamped;
    } cases[] = {
        {{0.5, 0, 1}, {0.5, 0, 1}, false},
        {{1.5, 0, 0}, {1, 0, 0}, true},
        {{-0.1, 0, 0}, {0, 0, 0}, true},
        {{0.2, 0.3, 7}, {0.2, 0.3, 1}, true},  // one colour component
        {{nan, 0, 0}, {0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        bool clamped = false;
        const HostValue kept = vfrei0r::clampedValue(c.given, clamped);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(clamped, c.clamped);
    }
}

}  // namespace
