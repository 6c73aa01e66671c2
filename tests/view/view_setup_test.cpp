/*
 * Checks the GL state after setUpView: the modelview matrix for a given eye, target and rotation,
 * the lights and material, and the cleared buffers. Matrix tests don't compare against a
 * hand-written matrix; they send known composition points through the one GL holds and check where
 * they land. In eye space the camera sits at the origin and looks along -z with +y up, while
 * composition y grows downwards.
 */
#include "view/view_setup.h"

#include <cmath>

#include "view_fixture.h"

using namespace vx;

namespace {

using namespace viewtest;

// inEyeSpace reads the matrix at the moment of the call, so it describes the latest setUpView.
// Nothing here resets the matrix between calls: setUpView has to replace it, not multiply onto it.
class ViewSetup : public GlFixture {
protected:
    // Where a composition point lands in eye space under the current modelview.
    static Vec4 inEyeSpace(const Vec3& p) { return transform(modelviewMatrix(), {p.x, p.y, p.z, 1}); }
};

// Unrotated, an offset (x, y, z) from the eye becomes (x, -y, -z). The rotation then turns the
// scene about the eye, which therefore stays at the origin in each case. An X angle of 90 acts as
// -90 and takes the target from (0, 0, -100) to (0, -100, 0), whereas Y and Z keep their sign.
TEST_F(ViewSetup, CameraLooksFromEyeToTargetWithMinusYUp) {
    struct Case {
        Vec3 rotation;
        Vec4 target;  // in eye space, the target 100 pixels away
        Vec4 above;   // a point 10 pixels above (towards -y) the eye
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, -100, 1}, {0, 10, 0, 1}},
        {{360, 360, 360}, {0, 0, -100, 1}, {0, 10, 0, 1}},
        // Only the X angle is negated.
        {{90, 0, 0}, {0, -100, 0, 1}, {0, 0, -10, 1}},
        {{0, 90, 0}, {-100, 0, 0, 1}, {0, 10, 0, 1}},
        {{0, 0, 90}, {0, 0, -100, 1}, {-10, 0, 0, 1}},
    };
    EffectSettings s = controlDefaults();
    // Matches the default position of zero, so no Transform shift mixes into the expected points.
    s.anchorX = s.anchorY = s.anchorZ = 0;
    const Vec3 eye{360, 240, -100}, target{360, 240, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rotation.x << ", " << c.rotation.y << ", " << c.rotation.z);
        setUpView(s, renderInData(), eye, target, c.rotation);
        expectNear(inEyeSpace(eye), {0, 0, 0, 1}, 1e-3f, "eye");
        expectNear(inEyeSpace(target), c.target, 1e-3f, "target");
        expectNear(inEyeSpace({360, 230, -100}), c.above, 1e-3f, "above");
    }
}

// The rotation controls default to 360 on each axis, so this is the untouched effect's view. Sines
// of a full turn aren't exactly zero in floating point, hence a tolerance instead of equality.
TEST_F(ViewSetup, FullTurnsGiveTheSameViewAsNone) {
    const EffectSettings s = controlDefaults();
    const Vec3 eye{s.cameraPositionX, s.cameraPositionY, s.cameraPositionZ};
    const Vec3 target{s.pointOfInterestX, s.pointOfInterestY, s.pointOfInterestZ};
    setUpView(s, renderInData(), eye, target, {0, 0, 0});
    const auto still = modelviewMatrix();
    setUpView(s, renderInData(), eye, target, {360, 360, 360});
    const auto turned = modelviewMatrix();
    // The translation is the eye's distance, hundreds of pixels: compare it relative to that.
    const float distance = std::sqrt(still[12] * still[12] + still[13] * still[13] + still[14] * still[14]);
    // Guards the division below; with the default controls the distance is about 625.
    ASSERT_GT(distance, 100.0f);
    for (int i = 0; i < 16; ++i) {
        // In GL's column-major order, elements 12 to 14 are the translation; the rest are rotation
        // terms of at most 1 and are compared as they are.
        const float scale = (i >= 12 && i <= 14) ? distance : 1.0f;
        EXPECT_NEAR(turned[i] / scale, still[i] / scale, 1e-4) << "element " << i;
    }
}

// The shift is position minus anchor: (1, 2, 3) - (10, 20, 30) = (-9, -18, -27) moves the eye from
// (100, 50, -300) to (91, 32, -327).
TEST_F(ViewSetup, TransformShiftsEyeAndTarget) {
    struct Case {
        Vec3 anchor, position;
    };
    const Case cases[] = {
        {{310, 240, 0}, {310, 240, 0}},  // no shift
        {{10, 20, 30}, {1, 2, 3}},
        {{0, 0, 0}, {-50, 70, 400}},
    };
    const Vec3 eye{100, 50, -300}, target{120, 40, 10};
    for (const Case& c : cases) {
        EffectSettings s = controlDefaults();
        s.anchorX = c.anchor.x, s.anchorY = c.anchor.y, s.anchorZ = c.anchor.z;
        s.positionX = c.position.x, s.positionY = c.position.y, s.positionZ = c.position.z;
        const Vec3 shift{c.position.x - c.anchor.x, c.position.y - c.anchor.y, c.position.z - c.anchor.z};

        setUpView(s, renderInData(), eye, target, {0, 0, 0});
        expectNear(inEyeSpace({eye.x + shift.x, eye.y + shift.y, eye.z + shift.z}), {0, 0, 0, 1}, 1e-3f, "eye");
        const Vec4 t = inEyeSpace({target.x + shift.x, target.y + shift.y, target.z + shift.z});
        // The shifted target must lie on the line of sight: no sideways offset, and a negative z
        // because it is in front of the eye.
        EXPECT_NEAR(t[0], 0, 1e-3);
        EXPECT_NEAR(t[1], 0, 1e-3);
        EXPECT_LT(t[2], 0);
    }
}

// The light at (400, 100, -200) moves by the shift (-10, -20, 0) to (390, 80, -200). GL fixes a
// light's eye-space position when it is set, so the complete camera matrix, rotation included, has
// to be in place before the lights.
TEST_F(ViewSetup, CompositionLightsStayInCompositionSpace) {
    addLayer(vhost::lightLayer("light", AEGP_LightType_POINT, 400, 100, -200, 0, 0, 0, 1, 1, 1, 100, 90));
    EffectSettings s = controlDefaults();
    s.objectType = ObjectType::Sphere;
    s.anchorX = 10, s.anchorY = 20, s.anchorZ = 0;

    setUpView(s, renderInData(), {360, 240, -600}, {360, 240, 0}, {10, 20, 30});
    Vec4 position{};
    glGetLightfv(GL_LIGHT0, GL_POSITION, position.data());
    expectNear(position, inEyeSpace({390, 80, -200}), 1e-2f, "light position");
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
}

// Percentages are divided by 100 and stored blue, green, red with alpha 1, so pure red diffuse
// reads back as (0, 0, 1, 1). Shininess runs against the control: 100 - shine, so 25 gives 75. The
// object type is the unlit Point, and the material is set all the same.
TEST_F(ViewSetup, MaterialComesFromTheMaterialControlsBlueFirst) {
    struct Case {
        Vec3 specular, ambient, diffuse;  // red, green, blue percent
        float shine;
        Vec4 glSpecular, glAmbient, glDiffuse;
        float shininess;
    };
    const Case cases[] = {
        {{80, 80, 80}, {5, 5, 5}, {20, 20, 20}, 25, {0.8f, 0.8f, 0.8f, 1}, {0.05f, 0.05f, 0.05f, 1},
         {0.2f, 0.2f, 0.2f, 1}, 75},
        {{0, 0, 0}, {0, 0, 0}, {100, 0, 0}, 0, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 1, 1}, 100},
        {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, 100, {0.3f, 0.2f, 0.1f, 1}, {0.6f, 0.5f, 0.4f, 1},
         {0.9f, 0.8f, 0.7f, 1}, 0},
    };
    for (const Case& c : cases) {
        EffectSettings s = controlDefaults();
        s.specularRed = c.specular.x, s.specularGreen = c.specular.y, s.specularBlue = c.specular.z;
        s.ambientRed = c.ambient.x, s.ambientGreen = c.ambient.y, s.ambientBlue = c.ambient.z;
        s.diffuseRed = c.diffuse.x, s.diffuseGreen = c.diffuse.y, s.diffuseBlue = c.diffuse.z;
        s.shine = c.shine;

        setUpView(s, renderInData(), {0, 0, -100}, {0, 0, 0}, {0, 0, 0});
        expectNear(materialValue(GL_SPECULAR), c.glSpecular, 1e-6f, "specular");
        expectNear(materialValue(GL_AMBIENT), c.glAmbient, 1e-6f, "ambient");
        expectNear(materialValue(GL_DIFFUSE), c.glDiffuse, 1e-6f, "diffuse");
        // materialValue reads the front face, so the back face needs its own query.
        GLfloat back[4] = {};
        glGetMaterialfv(GL_BACK, GL_DIFFUSE, back);
        expectNear({back[0], back[1], back[2], back[3]}, c.glDiffuse, 1e-6f, "back diffuse");
        GLfloat shininess = -1;
        glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
        EXPECT_FLOAT_EQ(shininess, c.shininess);
    }
}

TEST_F(ViewSetup, ClearsToTransparentBlackAndEnablesTheAlphaTest) {
    // Fills the buffers with white and a depth of 0.25 and picks flat shading, so the later values
    // can't be leftovers of a fresh context.
    glClearColor(1, 1, 1, 1);
    glClearDepth(0.25);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Puts back GL's default clear depth, which the expected depth of 1 relies on unless setUpView
    // sets its own.
    glClearDepth(1.0);
    glShadeModel(GL_FLAT);

    setUpView(controlDefaults(), renderInData(), {0, 0, -100}, {0, 0, 0}, {0, 0, 0});
    Vec4 clear{-1, -1, -1, -1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear.data());
    expectNear(clear, {0, 0, 0, 0}, 0, "clear colour");
    GLubyte pixel[4] = {9, 9, 9, 9};
    GLfloat depth = 0;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(kLayerWidth / 2, kLayerHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glReadPixels(kLayerWidth / 2, kLayerHeight / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    for (GLubyte channel : pixel) EXPECT_EQ(channel, 0);
    EXPECT_FLOAT_EQ(depth, 1.0f);

    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    GLint alphaFunc = 0, shadeModel = 0;
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &alphaFunc);
    glGetIntegerv(GL_SHADE_MODEL, &shadeModel);
    // GL_ALWAYS lets each fragment pass whatever its alpha, so enabling the test discards nothing
    // at this point.
    EXPECT_EQ(alphaFunc, GL_ALWAYS);
    EXPECT_EQ(shadeModel, GL_SMOOTH);
}

}  // namespace
