// A single drawing goes straight into the frame, copies replay a list: one copy
// that changes nothing must give the very same bytes as the direct drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scene/driver_field.h"
#include "scene_fixture.h"
#include "tests/choice_printers.h"

using namespace vx;

namespace {

// Colours and opacities vary from cell to cell; a transparent column band, a
// transparent row band and, with `scattered`, holes here and there break
// columns, rows and strips. Only the scattered holes leave lone cells in the
// strips of a 3-pixel grid.
vhost::Image patternedSource(int w, int h, bool scattered = true) {
    vhost::Image image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Alpha runs from 40 to 255 here, since the remainder is at most 215, so no pixel
            // turns invisible by accident; the next line clears it for the bands and the scattered
            // holes.
            int a = 40 + (x * 37 + y * 23) % 216;
            if ((x >= 30 && x < 34) || (y >= 18 && y < 21) || (scattered && (x * 7 + y * 3) % 11 == 0)) a = 0;
            // The colour is scaled by alpha, multiplying before the division so that integer
            // rounding does not wipe it out: 44 at alpha 128 gives 22. A transparent pixel gets
            // zeros in its colours.
            auto channel = [a](int v) { return static_cast<uint8_t>(v % 256 * a / 255); };
            image.at(x, y) = argb(static_cast<uint8_t>(a), channel(x * 5), channel(y * 9 + 60), channel(255 - x * 3));
        }
    }
    return image;
}

// A named change to the settings. A plain function pointer is enough because the lambdas capture
// nothing; the name ends up in the failure message.
struct Variant {
    const char* name;
    void (*apply)(EffectSettings&);
};

// Each entry is applied to fresh settings from sceneSettings(), so entries do not add up and one
// can be changed without touching the rest.
const Variant kVariants[] = {
    {"add", [](EffectSettings& s) { s.blendingMode = BlendingMode::Add; }},
    {"normal", [](EffectSettings& s) { s.blendingMode = BlendingMode::Normal; }},
    {"fog",
     [](EffectSettings& s) {
         s.enableFog = 1;
         s.fogStartingDepth = 40.0f;
         s.fogEndingDepth = 90.0f;
         s.fogColorRed = 200;
         s.fogColorBlue = 40;
     }},
    {"driven sizes",
     [](EffectSettings& s) {
         s.enableLayerDriver = 1;
         s.applyDriverToPointSize = 30.0f;
         s.applyDriverToZ = 10.0f;
     }},
    {"layer to every light",
     [](EffectSettings& s) {
         s.blendingMode = BlendingMode::Normal;
         s.layerToSpecularLight = 1;
         s.layerToAmbientLight = 1;
     }},
    {"slider lights only",
     [](EffectSettings& s) {
         s.layerToDiffusedLight = 0;
         s.useCompositionLighting = 0;
         s.shine = 70.0f;
     }},
    {"layer to specular only",
     [](EffectSettings& s) {
         s.layerToDiffusedLight = 0;
         s.layerToSpecularLight = 1;
     }},
    {"wide", [](EffectSettings& s) {
         s.pointSize = 7.0f;
         s.gridSize = 5.0f;
         s.sphereSize = 3.0f;
     }},
};

// A copy at k = 0 that moves, turns and spreads nothing.
void oneIdentityCopy(EffectSettings& s) {
    // Switching the copies on is what sends the drawing through the list; the zeros below keep the
    // copy exactly on top of the original.
    s.enableDuplicate = 1;
    s.duplicateStart = s.duplicateEnd = s.duplicateOffset = 0.0f;
    s.duplicatePositionOffsetX = s.duplicatePositionOffsetY = s.duplicatePositionOffsetZ = 0.0f;
    s.duplicateRotationX = s.duplicateRotationY = s.duplicateRotationZ = 0.0f;
    s.duplicateSpreadX = s.duplicateSpreadY = s.duplicateSpreadZ = 0.0f;
}

// Pixels that differ, and where the first one is.
std::string differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, A_long width) {
    if (a.size() != b.size()) return "sizes differ";
    size_t count = 0, first = 0;
    for (size_t p = 0; p < a.size() / 4; ++p) {
        bool same = true;
        for (size_t k = 0; k < 4; ++k) same = same && a[4 * p + k] == b[4 * p + k];
        // count++ runs only for a differing pixel, and first is set just once, when count was
        // still 0. At width 64, pixel 130 is reported as (2, 2).
        if (!same && count++ == 0) first = p;
    }
    if (count == 0) return "";
    return std::to_string(count) + " pixels differ, the first at (" + std::to_string(first % width) + ", " +
           std::to_string(first / width) + ") from the bottom";
}

// Renders a scene twice, directly and as one identity copy, and compares the bytes. A driver layer
// is lent before each test, so variants that switch the driver on find one; a test that clears the
// layers must lend it again.
class EmitPaths : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        useLayer(kDriverLayerParam, driverImage());
    }

    static vhost::Image driverImage() {
        vhost::Image driver(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                driver.at(x, y) = argb(255, static_cast<uint8_t>(x * 3), static_cast<uint8_t>(y * 5), 90);
        return driver;
    }

    EffectSettings sceneSettings(ObjectType objectType) {
        EffectSettings s = settings();
        s.objectType = objectType;
        s.pointXDownsample = s.pointYDownsample = 1.0f;
        s.sphereXDownsample = s.sphereYDownsample = 4.0f;
        s.surfaceXDownsample = s.surfaceYDownsample = 2.0f;
        s.gridXDownsample = s.gridYDownsample = 3.0f;
        s.rotationX = 25.0f;  // depth varies, so fog and occlusion show
        s.rotationY = -15.0f;
        return s;
    }

    // A pass with the render driver's smoothing.
    std::vector<uint8_t> frame(EffectSettings s) {
        startRender();
        for (GLenum hint : {GL_LINE_SMOOTH_HINT, GL_POINT_SMOOTH_HINT, GL_PERSPECTIVE_CORRECTION_HINT})
            glHint(hint, GL_NICEST);
        glEnable(GL_LINE_SMOOTH);
        glEnable(GL_POINT_SMOOTH);
        // A failed build is recorded without leaving the function: ASSERT would not compile here,
        // as it returns no value from a function that returns pixels, and endRender() has to run
        // anyway.
        EXPECT_EQ(build(s), PF_Err_NONE);
        std::vector<uint8_t> pixels = readPixels();
        endRender();
        return pixels;
    }

    // The frame drawn once, and the same frame as one identity copy of the list.
    void expectSameFrames(const EffectSettings& s, const std::string& what) {
        EffectSettings copied = s;
        oneIdentityCopy(copied);
        const std::vector<uint8_t> direct = frame(s);
        const std::vector<uint8_t> listed = frame(copied);
        // Two empty frames would compare equal, so pixels with a non-zero alpha, the fourth byte
        // of each, are counted first on the direct frame.
        size_t drawn = 0;
        for (size_t p = 3; p < direct.size(); p += 4) drawn += direct[p] != 0 ? 1 : 0;
        EXPECT_GT(drawn, 0u) << what << ": something is drawn";
        EXPECT_EQ(differences(direct, listed, width), "") << what;
    }
};

TEST_F(EmitPaths, EveryObjectTypeDrawsTheSameBytesWithoutAndWithTheList) {
    for (bool scattered : {true, false}) {
        // Clearing drops the driver layer lent in SetUp() along with the previous source, so both
        // are lent anew.
        host.composition().layers.clear();
        useLayer(kLayerToUseParam, patternedSource(kWidth, kHeight, scattered));
        useLayer(kDriverLayerParam, driverImage());
        for (ObjectType type : kObjectTypes) {
            for (const Variant& v : kVariants) {
                EffectSettings s = sceneSettings(type);
                v.apply(s);
                expectSameFrames(s, "type " + std::to_string(choiceNumber(type)) + ", " + v.name +
                                        (scattered ? ", scattered holes" : ""));
            }
        }
    }
}

// Long columns, seen one to one. A surface column of 728 quads fills Mesa's
// immediate-mode vertex buffer exactly, which is where immediate mode loses it.
TEST_F(EmitPaths, ATallSourceDrawsTheSameBytesWithoutAndWithTheList) {
    const int w = 64, h = 731;
    // The composition and the fixture's own width and height change together: expectSameFrames()
    // turns a pixel index into coordinates with width, which must match the frame.
    host.composition().width = width = w;
    host.composition().height = height = h;
    vhost::Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.at(x, y) = argb(255, static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y % 256), 128);
    useLayer(kLayerToUseParam, image);
    for (ObjectType type : {ObjectType::Point, ObjectType::Surface, ObjectType::VerticalLines}) {
        EffectSettings s = sceneSettings(type);
        // Steps of 1 replace the coarser ones of sceneSettings(), so that the columns are as long
        // as the source allows; the zero rotation further down undoes its tilt.
        s.surfaceXDownsample = s.surfaceYDownsample = 1.0f;
        s.gridXDownsample = s.gridYDownsample = 1.0f;
        s.blendingMode = BlendingMode::Normal;
        s.pointSize = 1.0f;
        s.gridSize = 1.0f;
        s.rotationX = s.rotationY = 0.0f;
        expectSameFrames(s, "tall, type " + std::to_string(choiceNumber(type)));
    }
}

// An interrupt while the primitives are emitted leaves nothing behind, with or
// without a list.
TEST_F(EmitPaths, AnInterruptWhileEmittingTearsDownOnBothPaths) {
    useLayer(kLayerToUseParam, patternedSource(kWidth, kHeight, false));
    for (ObjectType type : kObjectTypes) {
        for (bool copies : {false, true}) {
            // At 0 the driver is on but leaves the point size alone; at 5 it changes the size from
            // point to point.
            for (float drivenSize : {0.0f, 5.0f}) {
                const std::string what = "type " + std::to_string(choiceNumber(type)) + (copies ? " with" : " without") +
                                         " copies, driven " + std::to_string(drivenSize);
                startRender(300);
                EffectSettings s = sceneSettings(type);
                s.enableLayerDriver = 1;
                s.applyDriverToPointSize = drivenSize;
                if (copies) oneIdentityCopy(s);
                int asked = 0;
                host.onProgress = [&](A_long current, A_long) -> PF_Err {
                    // Calls with another current value pass without being counted. At 60 the first
                    // two are let through and the third cancels, so the pass is stopped midway
                    // rather than at its first question.
                    if (current != 60 || ++asked < 3) return PF_Err_NONE;
                    return PF_Interrupt_CANCEL;
                };
                // Taken after startRender(), so the comparison covers what the cancelled pass
                // itself acquired and must give back.
                const vhost::Balance before = host.balance();
                EXPECT_EQ(build(s), PF_Interrupt_CANCEL) << what;
                EXPECT_EQ(asked, 3) << what << ": the pass stops at the first nonzero answer";
                EXPECT_EQ(wglGetCurrentContext(), previousContext) << what;
                EXPECT_EQ(global().renderContext, nullptr) << what;
                EXPECT_EQ(global().offscreen, nullptr) << what;
                // The extra parentheses keep the comma inside the braces from splitting the
                // macro's argument.
                EXPECT_TRUE((BalanceDelta{before, host.balance()}.even())) << what;
                EXPECT_EQ(host.inData().current_time, frameTime) << what;
                // The callback refers to asked, a local of this round, so it is removed before
                // asked goes away and before endRender().
                host.onProgress = nullptr;
                endRender();
            }
        }
    }
}

}  // namespace
