/*
 * Checks the fixed-function GL light state that setUpLighting leaves behind for given settings and
 * composition layers. The path under test has three outcomes: unlit object types switch lighting
 * off, composition lights are copied into GL lights, and otherwise the effect's own four lights
 * are set. Tests prepare the host's layers, call setUpLighting with fresh in-data and read the
 * state back from the current context. That context and its modelview matrix are shared by the
 * cases of a test, and GL transforms light positions and directions by the matrix current when
 * they are set, so the matrix has to be known before each call.
 */
#include "view/lighting.h"

#include <vector>

#include "core/suite_handler.h"
#include "tests/choice_printers.h"
#include "view_fixture.h"

using namespace vx;

namespace {

using namespace viewtest;

// The order matters: enabledLights reports in it, and the light layer at place i, counted from the
// top, is expected in kLights[i].
const GLenum kLights[4] = {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2, GL_LIGHT3};

// The first three angles feed the separate rotation streams and the last three the single
// orientation stream. Cases fill this by position, so {0, 0, 0, 90, 90, 0} means orientation x and
// y, not rotation.
struct Orientation {
    double rotateX = 0, rotateY = 0, rotateZ = 0;
    double x = 0, y = 0, z = 0;
};

// The fourth element of each Vec4 is not used here. The defaults make a full-intensity white light
// without any turn, so a test states just what it varies.
vhost::Layer light(AEGP_LightType type, Vec4 position, Vec4 pointOfInterest, Vec4 rgb = {1, 1, 1, 1},
                   double intensity = 100, double cone = 90, Orientation o = {}) {
    vhost::Layer layer =
        vhost::lightLayer("light", type, position[0], position[1], position[2], pointOfInterest[0],
                          pointOfInterest[1], pointOfInterest[2], rgb[0], rgb[1], rgb[2], intensity, cone);
    layer.streams[AEGP_LayerStream_ROTATE_X] = vhost::constantStream(o.rotateX);
    layer.streams[AEGP_LayerStream_ROTATE_Y] = vhost::constantStream(o.rotateY);
    layer.streams[AEGP_LayerStream_ROTATION] = vhost::constantStream(o.rotateZ);
    layer.streams[AEGP_LayerStream_ORIENTATION] = vhost::constantStream(o.x, o.y, o.z);
    return layer;
}

// The differing x is what tells several lights apart after they have been read back.
vhost::Layer pointLightAt(float x) { return light(AEGP_LightType_POINT, {x, 0, 0, 1}, {0, 0, 100, 1}); }

// Lit, no Transform shift, all four lights allowed.
EffectSettings litSphere() {
    // The control defaults describe an unlit Point with an anchor of (310, 240, 0), which would
    // shift each composition light; the position is already zero, so a zero anchor cancels the
    // shift.
    EffectSettings s = controlDefaults();
    s.objectType = ObjectType::Sphere;
    s.anchorX = s.anchorY = s.anchorZ = 0;
    return s;
}

// Asks GL itself, so the result includes anything left enabled by an earlier case.
std::vector<bool> enabledLights() {
    std::vector<bool> on;
    for (GLenum l : kLights) on.push_back(glIsEnabled(l) == GL_TRUE);
    return on;
}

// The base SetUp comes first because the matrix calls need its current context. Starting from the
// identity lets tests compare light positions in plain composition coordinates.
class Lighting : public GlFixture {
protected:
    void SetUp() override {
        GlFixture::SetUp();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
};

// A light layer is present, yet the host's call record must stay empty: for these types the
// composition isn't consulted at all. The grid size of 3 comes back as the line width.
TEST_F(Lighting, UnlitObjectTypesSwitchLightingOffAndSetTheLineWidth) {
    addLayer(pointLightAt(0));
    for (ObjectType type : {ObjectType::Point, ObjectType::Grid, ObjectType::VerticalLines, ObjectType::HorizontalLines}) {
        // Everything is switched on beforehand, so the checks prove that it is actively switched
        // off.
        glEnable(GL_LIGHTING);
        for (GLenum l : kLights) glEnable(l);
        EffectSettings s = litSphere();
        s.objectType = type;
        s.gridSize = 3;
        PF_InData* in = renderInData();

        setUpLighting(s, in);
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING)) << type;
        EXPECT_EQ(enabledLights(), std::vector<bool>(4, false)) << type;
        GLfloat width = 0;
        glGetFloatv(GL_LINE_WIDTH, &width);
        EXPECT_FLOAT_EQ(width, 3) << type;
        EXPECT_TRUE(host.calls().empty()) << type;
    }
}

// In the first case a light exists but the switch is off; in the second the switch is on but there
// is nothing to find. Both must give the same state.
TEST_F(Lighting, OwnLightsWhenCompositionLightingIsOffOrThereAreNoLights) {
    struct Case {
        A_long useCompositionLighting;
        bool lightInComposition;
    };
    const Case cases[] = {{0, true}, {1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.useCompositionLighting);
        host.composition().layers.resize(1);
        if (c.lightInComposition) addLayer(pointLightAt(500));
        EffectSettings s = litSphere();
        s.useCompositionLighting = c.useCompositionLighting;

        setUpLighting(s, renderInData());
        EXPECT_EQ(callCount("AEGP_GetLightType"), 0u);
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        EXPECT_EQ(enabledLights(), std::vector<bool>(4, true));
        // These positions have w = 0, which GL treats as a direction to a light infinitely far
        // away.
        expectNear(lightValue(GL_LIGHT0, GL_POSITION), {1, 1, 1, 0}, 1e-6f, "LIGHT0 position");
        expectNear(lightValue(GL_LIGHT1, GL_POSITION), {-0.1f, -0.2f, -1, 0}, 1e-6f, "LIGHT1 position");
        expectNear(lightValue(GL_LIGHT2, GL_POSITION), {1, 0.2f, 0, 0}, 1e-6f, "LIGHT2 position");
        expectNear(lightValue(GL_LIGHT3, GL_POSITION), {-1, -0.2f, 0, 0}, 1e-6f, "LIGHT3 position");
        for (GLenum l : {GL_LIGHT0, GL_LIGHT1}) {
            expectNear(lightValue(l, GL_SPECULAR), {1, 1, 1, 1}, 1e-6f, "specular");
            expectNear(lightValue(l, GL_AMBIENT), {0.1f, 0.1f, 0.1f, 1}, 1e-6f, "ambient");
            expectNear(lightValue(l, GL_DIFFUSE), {0.5f, 0.5f, 0.5f, 0.5f}, 1e-6f, "diffuse");
        }
        // A fresh context's black, kept on purpose.
        for (GLenum l : {GL_LIGHT2, GL_LIGHT3}) expectNear(lightValue(l, GL_DIFFUSE), {0, 0, 0, 1}, 0, "diffuse");
        // A cutoff of 180 means light in all directions, with no cone.
        for (GLenum l : kLights) EXPECT_FLOAT_EQ(lightScalar(l, GL_SPOT_CUTOFF), 180);
        GLfloat twoSided = 0;
        glGetFloatv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);
        EXPECT_EQ(twoSided, 1.0f);
        EXPECT_TRUE(host.balance().even());
    }
}

// Point, ambient and spot lights take the Transform shift and then the modelview: x = 100 - 9 + 5
// = 96 for the first case. A parallel light becomes the unit vector from its point of interest
// back to its position, with w = 0, so translations leave it alone and the 90 degree turn takes
// (-1, 0, 0) to (0, -1, 0).
TEST_F(Lighting, LightsArePlacedUnderTheModelviewMatrix) {
    struct Case {
        const char* name;
        AEGP_LightType type;
        Vec4 position, pointOfInterest;
        void (*modelview)();
        // GL stores and returns light positions in eye space, so this is the value after the
        // modelview.
        Vec4 eyePosition;
    };
    // Transform: anchor (10, 20, 30), position (1, 2, 3), a shift of (-9, -18, -27).
    const Case cases[] = {
        {"point", AEGP_LightType_POINT, {100, 200, 300, 1}, {0, 0, 0, 1}, [] { glTranslatef(5, 6, 7); },
         {96, 188, 280, 1}},
        {"ambient", AEGP_LightType_AMBIENT, {100, 200, 300, 1}, {0, 0, 0, 1}, [] {}, {91, 182, 273, 1}},
        {"spot", AEGP_LightType_SPOT, {100, 200, 300, 1}, {0, 0, 0, 1}, [] { glTranslatef(5, 6, 7); },
         {96, 188, 280, 1}},
        // Shines from its position towards its point of interest, shift ignored.
        {"parallel", AEGP_LightType_PARALLEL, {0, 0, 0, 1}, {100, 0, 0, 1}, [] {}, {-1, 0, 0, 0}},
        {"parallel turned", AEGP_LightType_PARALLEL, {0, 0, 0, 1}, {100, 0, 0, 1},
         [] { glTranslatef(50, 50, 50), glRotatef(90, 0, 0, 1); }, {0, -1, 0, 0}},
    };
    for (const Case& c : cases) {
        host.composition().layers.resize(1);
        addLayer(light(c.type, c.position, c.pointOfInterest));
        EffectSettings s = litSphere();
        s.anchorX = 10, s.anchorY = 20, s.anchorZ = 30;
        s.positionX = 1, s.positionY = 2, s.positionZ = 3;
        // Without the reset, each case's matrix would be multiplied onto the one before.
        glLoadIdentity();
        c.modelview();

        setUpLighting(s, renderInData());
        expectNear(lightValue(GL_LIGHT0, GL_POSITION), c.eyePosition, 1e-4f, c.name);
        EXPECT_FLOAT_EQ(lightScalar(GL_LIGHT0, GL_SPOT_CUTOFF), c.type == AEGP_LightType_SPOT ? 89 : 180) << c.name;
    }
}

// The start direction runs from position to point of interest at unit length: (3, 4, 0) / 5 gives
// (0.6, 0.8, 0). With 90 degrees on both X and Y, turning about Y first takes +z to +x, which the
// X turn leaves alone; the other order would end at -y.
TEST_F(Lighting, SpotDirectionTurnsByTheLightsRotationsThenItsOrientation) {
    struct Case {
        Vec4 pointOfInterest;
        Orientation o;
        Vec4 direction;
    };
    const Case cases[] = {
        {{0, 0, 100, 1}, {}, {0, 0, 1, 0}},
        {{0, 0, 100, 1}, {0, 90, 0, 0, 0, 0}, {1, 0, 0, 0}},
        {{0, 0, 100, 1}, {90, 0, 0, 0, 0, 0}, {0, -1, 0, 0}},
        // Y rotation before X rotation.
        {{0, 0, 100, 1}, {90, 90, 0, 0, 0, 0}, {1, 0, 0, 0}},
        {{100, 0, 0, 1}, {0, 0, 0, 0, 0, 90}, {0, 1, 0, 0}},
        // Orientation y before orientation x.
        {{0, 0, 100, 1}, {0, 0, 0, 90, 90, 0}, {1, 0, 0, 0}},
        // The light's Z rotation takes no part.
        {{100, 0, 0, 1}, {0, 0, 90, 0, 0, 0}, {1, 0, 0, 0}},
        {{3, 4, 0, 1}, {}, {0.6f, 0.8f, 0, 0}},
    };
    for (const Case& c : cases) {
        host.composition().layers.resize(1);
        addLayer(light(AEGP_LightType_SPOT, {0, 0, 0, 1}, c.pointOfInterest, {1, 1, 1, 1}, 100, 90, c.o));

        setUpLighting(litSphere(), renderInData());
        Vec4 direction = lightValue(GL_LIGHT0, GL_SPOT_DIRECTION);
        // GL returns three components for a spot direction, so the fourth still holds lightValue's
        // filler of -7 and would fail the comparison.
        direction[3] = 0;
        expectNear(direction, c.direction, 1e-5f, "spot direction");
    }
}

// The exponent falls in a straight line from 128 at cone 0 to 0 at cone 72 and stays there for
// wider cones. A cone of 10 lies at about 110.2 on that line and is expected as 110, a whole
// number. GL accepts exponents from 0 to 128, so a negative one would be refused. The cutoff
// doesn't depend on the cone.
TEST_F(Lighting, SpotExponentFollowsTheConeAngle) {
    struct Case {
        double cone;
        float exponent;
    };
    const Case cases[] = {{0, 128}, {10, 110}, {36, 64}, {72, 0}, {90, 0}, {180, 0}};
    for (const Case& c : cases) {
        host.composition().layers.resize(1);
        addLayer(light(AEGP_LightType_SPOT, {0, 0, 0, 1}, {0, 0, 100, 1}, {1, 1, 1, 1}, 100, c.cone));

        setUpLighting(litSphere(), renderInData());
        EXPECT_FLOAT_EQ(lightScalar(GL_LIGHT0, GL_SPOT_EXPONENT), c.exponent) << "cone " << c.cone;
        EXPECT_FLOAT_EQ(lightScalar(GL_LIGHT0, GL_SPOT_CUTOFF), 89) << "cone " << c.cone;
    }
}

// Red and blue trade places, so (0.2, 0.4, 0.6) at 50 percent gives a diffuse of (0.3, 0.2, 0.1).
// Intensity is held between 0 and 100 percent. For point, spot and parallel lights the ambient
// part is a tenth of the colour whatever the intensity; ambient lights have no other part, and
// theirs does scale: green at 40 gives 0.4.
TEST_F(Lighting, ColoursCarryBlueFirstAndClampTheIntensity) {
    struct Case {
        AEGP_LightType type;
        Vec4 rgb;
        double intensity;
        Vec4 diffuse, specular, ambient;
    };
    const Case cases[] = {
        {AEGP_LightType_POINT, {1, 0, 0, 1}, 100, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 0.1f, 1}},
        {AEGP_LightType_POINT, {0.2f, 0.4f, 0.6f, 1}, 50, {0.3f, 0.2f, 0.1f, 1}, {0.3f, 0.2f, 0.1f, 1},
         {0.06f, 0.04f, 0.02f, 1}},
        {AEGP_LightType_SPOT, {0.2f, 0.4f, 0.6f, 1}, 150, {0.6f, 0.4f, 0.2f, 1}, {0.6f, 0.4f, 0.2f, 1},
         {0.06f, 0.04f, 0.02f, 1}},
        // No intensity left: only the ambient part, colour / 10.
        {AEGP_LightType_PARALLEL, {1, 1, 1, 1}, -50, {0, 0, 0, 1}, {0, 0, 0, 1}, {0.1f, 0.1f, 0.1f, 1}},
        {AEGP_LightType_AMBIENT, {1, 0, 0, 1}, 100, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 1, 1}},
        {AEGP_LightType_AMBIENT, {0, 1, 0, 1}, 40, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0.4f, 0, 1}},
        {AEGP_LightType_AMBIENT, {1, 1, 1, 1}, 150, {0, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}},
        {AEGP_LightType_AMBIENT, {1, 1, 1, 1}, -50, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " intensity " << c.intensity);
        // An earlier case's light would sit above the new one and take GL_LIGHT0.
        host.composition().layers.resize(1);
        addLayer(light(c.type, {0, 0, 0, 1}, {0, 0, 100, 1}, c.rgb, c.intensity));

        setUpLighting(litSphere(), renderInData());
        expectNear(lightValue(GL_LIGHT0, GL_DIFFUSE), c.diffuse, 1e-6f, "diffuse");
        expectNear(lightValue(GL_LIGHT0, GL_SPECULAR), c.specular, 1e-6f, "specular");
        expectNear(lightValue(GL_LIGHT0, GL_AMBIENT), c.ambient, 1e-6f, "ambient");
    }
}

TEST_F(Lighting, OnlyTheTopFourLightLayersAreUsed) {
    vhost::Composition& comp = host.composition();
    comp.layers.insert(comp.layers.begin(), vhost::cameraLayer("camera", 0, 0, -100, 0, 0, 0, 200));
    // The camera inserted at the front moves the source layer, which carries the effect, from
    // index 0 to 1.
    comp.effectLayer = 1;
    for (int i = 0; i < 6; ++i) {
        addLayer(pointLightAt(float(10 * i)));
        // A footage layer between the second and third light must be passed over without using up
        // a light slot.
        if (i == 1) addLayer(vhost::footageLayer("between", nullptr));
    }

    setUpLighting(litSphere(), renderInData());
    for (int i = 0; i < 4; ++i)
        expectNear(lightValue(kLights[i], GL_POSITION), {float(10 * i), 0, 0, 1}, 1e-6f, "position");
    EXPECT_EQ(enabledLights(), std::vector<bool>(4, true));
    // Four queries show that the search ends at the fourth light and that the camera and footage
    // layers aren't asked for a light type.
    EXPECT_EQ(callCount("AEGP_GetLightType"), 4u);
    EXPECT_TRUE(host.balance().even());
}

// The count is the smaller of the lights available and the whole part of the control: 3.99 allows
// three, 1.5 allows one. The cap holds for the effect's own lights too. At 0 no light is on, but
// GL_LIGHTING itself stays enabled.
TEST_F(Lighting, NumberOfLightsCapsTheLightsSwitchedOn) {
    struct Case {
        int compositionLights;
        float numberOfLights;
        std::vector<bool> on;
    };
    const Case cases[] = {
        {3, 2, {true, true, false, false}},
        {1, 4, {true, false, false, false}},
        {3, 0, {false, false, false, false}},
        {3, 1.5f, {true, false, false, false}},
        {4, 3.99f, {true, true, true, false}},
        {0, 4, {true, true, true, true}},  // the effect's own four
        {0, 2.5f, {true, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.compositionLights << " lights, number " << c.numberOfLights);
        host.composition().layers.resize(1);
        for (int i = 0; i < c.compositionLights; ++i) addLayer(pointLightAt(float(i)));
        // A false in the expected list therefore means switched off by the call, not merely never
        // switched on.
        for (GLenum l : kLights) glEnable(l);
        EffectSettings s = litSphere();
        s.objectType = ObjectType::Surface;
        s.numberOfLights = c.numberOfLights;

        setUpLighting(s, renderInData());
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        EXPECT_EQ(enabledLights(), c.on);
    }
}

// The origin plus the shift of 5 gives x = 5. Colour reads as white at full intensity rather than
// as black, and the cone reads as 0, which gives the highest exponent, 128.
TEST_F(Lighting, MissingLightStreamsReadAsAWhiteLightAtTheOrigin) {
    vhost::Layer layer = light(AEGP_LightType_SPOT, {50, 60, 70, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}, 30, 90);
    layer.streams.clear();
    addLayer(layer);
    EffectSettings s = litSphere();
    s.positionX = 5;

    setUpLighting(s, renderInData());
    expectNear(lightValue(GL_LIGHT0, GL_POSITION), {5, 0, 0, 1}, 1e-6f, "position");
    expectNear(lightValue(GL_LIGHT0, GL_DIFFUSE), {1, 1, 1, 1}, 1e-6f, "diffuse");
    expectNear(lightValue(GL_LIGHT0, GL_AMBIENT), {0.1f, 0.1f, 0.1f, 1}, 1e-6f, "ambient");
    EXPECT_FLOAT_EQ(lightScalar(GL_LIGHT0, GL_SPOT_EXPONENT), 128);
}

// An index of -1 leaves the composition without an effect layer. The light at x = 500 would show
// up in GL_LIGHT0 if it were still picked up.
TEST_F(Lighting, WithoutAnEffectLayerTheOwnLightsAreUsed) {
    addLayer(pointLightAt(500));
    host.composition().effectLayer = -1;

    setUpLighting(litSphere(), renderInData());
    expectNear(lightValue(GL_LIGHT0, GL_POSITION), {1, 1, 1, 0}, 1e-6f, "LIGHT0 position");
    EXPECT_EQ(callCount("AEGP_GetLightType"), 0u);
    EXPECT_TRUE(host.balance().even());
}

// Refusing one suite at a time stops the call at different points, and each time whatever it had
// already acquired must be given back before the exception leaves.
TEST_F(Lighting, RefusedSuiteFailsAndReturnsWhatWasAcquired) {
    for (const char* refused : {"AEGP Layer Suite", "AEGP Light Suite", "AEGP Stream Suite"}) {
        host.composition().layers.resize(1);
        addLayer(pointLightAt(0));
        host.faults().refusedSuites = {refused};

        EXPECT_THROW(setUpLighting(litSphere(), renderInData()), SuiteUnavailable) << refused;
        EXPECT_TRUE(host.balance().even()) << refused;
    }
}

}  // namespace
