// What a pass draws: pixels read back and primitives caught in feedback mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "scene/driver_field.h"
#include "scene/random.h"
#include "scene_fixture.h"
#include "tests/choice_printers.h"

using namespace vx;

namespace {

class ScenePixels : public SceneTest {
protected:
    // A transparent source of the output size with the given opaque pixels.
    void sourceWith(const std::vector<std::pair<int, int>>& opaque, PF_Pixel color, int w = kWidth,
                    int h = kHeight) {
        vhost::Image image(w, h);
        for (auto [x, y] : opaque) image.at(x, y) = color;
        useLayer(kLayerToUseParam, image);
    }
    // The largest value of one GL channel (0 red .. 3 alpha) over the picture.
    int brightest(int channel) const {
        const std::vector<uint8_t> pixels = readPixels();
        int most = 0;
        for (size_t i = channel; i < pixels.size(); i += 4) most = std::max(most, int(pixels[i]));
        return most;
    }
};

// Compares the centre of the lit pixels with the projected position of the expected point in
// space, not with fixed pixel coordinates, so one check serves a turned layer and a
// half-resolution output alike. In the third case (46, 24) minus the anchor (36, 24) is (10, 0),
// and the quarter turn makes it (0, 10).
TEST_F(ScenePixels, AnOpaquePixelLandsWhereCameraAndTransformPutIt) {
    const struct {
        int x, y;
        float anchorX, anchorY, rotationZ;
        int downsample;
        double worldX, worldY;  // where the transform puts it
    } cases[] = {
        {20, 10, 0, 0, 0, 1, 20, 10},
        {60, 40, 0, 0, 0, 1, 60, 40},
        {46, 24, 36, 24, 90, 1, 0, 10},  // 10 right of the anchor, turned a quarter about Z
        {20, 10, 0, 0, 0, 2, 20, 10},    // half resolution: full-resolution units all the same
    };
    for (const auto& c : cases) {
        host.composition().layers.clear();
        sourceWith({{c.x, c.y}}, argb(255, 255, 0, 0));
        startRender(0, c.downsample, c.downsample);
        EffectSettings s = settings();
        s.blendingMode = BlendingMode::Normal;
        s.anchorX = c.anchorX;
        s.anchorY = c.anchorY;
        s.rotationZ = c.rotationZ;
        ASSERT_EQ(build(s), PF_Err_NONE);

        double wx, wy, wz;
        project(c.worldX, c.worldY, 0.0, wx, wy, wz);
        const std::vector<uint8_t> pixels = readPixels();
        double sumX = 0, sumY = 0;
        int lit = 0;
        for (A_long y = 0; y < height; ++y) {
            for (A_long x = 0; x < width; ++x) {
                const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
                if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
                EXPECT_EQ(p[0], 0) << "the layer's red travels in GL's blue channel";
                EXPECT_EQ(p[2], 255);
                // A pixel's centre is half a unit from its corner: lit columns 19 to 21 average
                // 20.5, in the same window units as wx.
                sumX += x + 0.5, sumY += y + 0.5, ++lit;
            }
        }
        // Has to be fatal, since the averages below divide by lit.
        ASSERT_GT(lit, 0) << c.x << "," << c.y;
        EXPECT_LE(lit, 16) << "one point of size 3";
        EXPECT_NEAR(sumX / lit, wx, 0.75) << c.x << "," << c.y;
        EXPECT_NEAR(sumY / lit, wy, 0.75) << c.x << "," << c.y;
        endRender();
    }
}

TEST_F(ScenePixels, NormalOccludesAndAddAdds) {
    // Two copies of one half-transparent pixel on the view axis, the second
    // behind or in front of the first.
    const struct {
        BlendingMode mode;
        float brightness, secondCopyZ;
        // One copy alone gives 255 x 128 / 255 = 128. A second blended over it adds 128 and keeps
        // about half of the first, 128 + 64 = 192. In Add mode the two make 256, held to 255, and
        // at brightness 50 they give 64 + 64 = 128.
        int blue;  // GL blue: the layer's red
    } cases[] = {
        {BlendingMode::Normal, 50, 20, 128},   // the farther copy is hidden; brightness does not apply
        {BlendingMode::Normal, 50, -20, 192},  // the nearer one blends over the first
        {BlendingMode::Add, 100, 20, 255},     // both add up
        {BlendingMode::Add, 50, 20, 128},      // brightness halves each
        {BlendingMode::Add, 0, 20, 0},         // and at 0 hides the cell
    };
    sourceWith({{36, 24}}, argb(128, 255, 0, 0));
    for (const auto& c : cases) {
        startRender();
        EffectSettings s = settings();
        // On the view axis a step in z does not move the projected point, so both copies cover the
        // same pixels. The camera looks from negative z, which makes +20 the farther copy and -20
        // the nearer.
        s.cameraPositionX = s.pointOfInterestX = 36.0f;
        s.cameraPositionY = s.pointOfInterestY = 24.0f;
        s.blendingMode = c.mode;
        s.brightness = c.brightness;
        s.enableDuplicate = 1;
        s.duplicateStart = 0;
        s.duplicateEnd = 1;
        s.duplicatePositionOffsetZ = c.secondCopyZ;
        ASSERT_EQ(build(s), PF_Err_NONE);
        EXPECT_NEAR(brightest(2), c.blue, 2) << c.mode << " " << c.brightness << " " << c.secondCopyZ;
        EXPECT_EQ(brightest(0), 0);
        endRender();
    }
}

// Brightness 0 may remove the cell only for points in Add mode; the other three combinations must
// still show it.
TEST_F(ScenePixels, BrightnessNeverActsOnSpheres) {
    const struct {
        ObjectType objectType;
        BlendingMode mode;
        bool drawn;
    } cases[] = {{ObjectType::Point, BlendingMode::Add, false}, {ObjectType::Point, BlendingMode::Normal, true}, {ObjectType::Sphere, BlendingMode::Add, true}, {ObjectType::Sphere, BlendingMode::Normal, true}};
    sourceWith({{30, 20}}, argb(255, 255, 255, 255));
    for (const auto& c : cases) {
        startRender();
        EffectSettings s = settings();
        s.objectType = c.objectType;
        s.blendingMode = c.mode;
        s.brightness = 0.0f;
        s.sphereXDownsample = s.sphereYDownsample = 1.0f;
        ASSERT_EQ(build(s), PF_Err_NONE);
        // Green holds the same place in both channel orders, so the swap of red and blue plays no
        // part here.
        EXPECT_EQ(brightest(1) > 0, c.drawn) << c.objectType << " " << c.mode;
        endRender();
    }
}

// Line segments in a row that join end to start belong to one strip.
int countStrips(const std::vector<FeedbackItem>& items) {
    int strips = 0;
    const FeedbackItem* previous = nullptr;
    for (const FeedbackItem& item : items) {
        EXPECT_TRUE(item.token == GL_LINE_TOKEN || item.token == GL_LINE_RESET_TOKEN) << "nothing but lines";
        // Compares this segment's first vertex with the second vertex of the one before. The
        // values must be identical, as a strip's shared vertex goes through the same transform
        // both times. Two separate strips that happened to touch this way would count as one.
        const bool joins = previous && std::equal(item.xyz.begin(), item.xyz.begin() + 3, previous->xyz.begin() + 3);
        strips += joins ? 0 : 1;
        previous = &item;
    }
    return strips;
}

// An opaque source whose sampled cells form a `columns` x `rows` grid at step
// `step`, with the cells in `holes` transparent.
void fillGridSource(vhost::Image& image, int step, const std::vector<std::pair<int, int>>& holes) {
    for (PF_Pixel& p : image.pixels) p = argb(255, 200, 100, 50);
    for (auto [c, r] : holes) image.at(c * step, r * step) = argb(0, 0, 0, 0);
}

TEST_F(ScenePixels, LinesBreakAtInvisibleCells) {
    // Five cells make a line of four segments. The grid draws five rows and five columns, so 10
    // strips and 40 segments; the other two types draw one direction only, 5 and 20. The hole at
    // {2, 2} is the middle of its line: that line becomes two strips of one segment each, a strip
    // more and two segments fewer. In the grid this happens to a row and to a column, giving 12
    // and 36.
    const struct {
        ObjectType objectType;
        bool hole;
        int strips, segments;
    } cases[] = {
        {ObjectType::Grid, false, 10, 40},  {ObjectType::Grid, true, 12, 36},
        {ObjectType::VerticalLines, false, 5, 20}, {ObjectType::VerticalLines, true, 6, 18},
        {ObjectType::HorizontalLines, false, 5, 20}, {ObjectType::HorizontalLines, true, 6, 18},
    };
    for (const auto& c : cases) {
        host.composition().layers.clear();
        // Along each axis 30 / 5 - 1 = 5 cells are sampled.
        vhost::Image image(30, 30);  // step 5: 5 x 5 sampled cells
        fillGridSource(image, 5, c.hole ? std::vector<std::pair<int, int>>{{2, 2}} : std::vector<std::pair<int, int>>{});
        useLayer(kLayerToUseParam, image);
        startRender();
        EffectSettings s = settings();
        s.objectType = c.objectType;
        s.blendingMode = BlendingMode::Normal;
        s.gridXDownsample = s.gridYDownsample = 5.0f;
        s.positionX = s.positionY = -5.0f;  // the camera moves, the grid keeps off the picture's edges
        const std::vector<FeedbackItem> items = buildFeedback(s);
        EXPECT_EQ(countStrips(items), c.strips) << c.objectType << " " << c.hole;
        EXPECT_EQ(items.size(), static_cast<size_t>(c.segments)) << c.objectType << " " << c.hole;
        float width = 0.0f;
        glGetFloatv(GL_LINE_WIDTH, &width);
        EXPECT_FLOAT_EQ(width, s.gridSize) << "every line type is Grid Size wide";
        endRender();
    }
}

TEST_F(ScenePixels, SurfaceTrianglesNeedAllTheirCorners) {
    const struct {
        int size;  // source side with step 1
        std::vector<std::pair<int, int>> holes;
        // For a full source of side n the count is 2 x (n - 3) squared: 8, 2 and 0 for 5, 4 and 3.
        // The holes tell how quads are cut: between their corners (1, 0) and (0, 1). Cell {0, 0}
        // then belongs to one triangle, so 7 remain, while {1, 1}, shared by all four quads,
        // belongs to 1 + 2 + 2 + 1 = 6, so 2 remain.
        int triangles;
    } cases[] = {
        {5, {}, 8},          // 4 x 4 sampled cells: 2 x 2 quads
        {5, {{1, 1}}, 2},    // a hole in the middle takes six of them
        {5, {{0, 0}}, 7},
        {4, {}, 2},          // 3 x 3 sampled: one quad
        {3, {}, 0},          // 2 x 2 sampled: none
    };
    for (const auto& c : cases) {
        host.composition().layers.clear();
        vhost::Image image(c.size, c.size);
        fillGridSource(image, 1, c.holes);
        useLayer(kLayerToUseParam, image);
        startRender();
        EffectSettings s = settings();
        s.objectType = ObjectType::Surface;
        s.surfaceXDownsample = s.surfaceYDownsample = 1.0f;
        s.positionX = s.positionY = -5.0f;
        const std::vector<FeedbackItem> items = buildFeedback(s);
        EXPECT_EQ(countTokens(items, GL_POLYGON_TOKEN), c.triangles) << c.size << " " << c.holes.size();
        // Three corners of three values: a triangle cut by the picture's edge could come back with
        // more, and a line has only six.
        for (const FeedbackItem& item : items) EXPECT_EQ(item.xyz.size(), 9u);
        endRender();
    }
}

class SceneCopies : public ScenePixels {
protected:
    EffectSettings farCamera() {
        EffectSettings s = settings();
        // The one-to-one camera stands only about 58 units away, so copies at z -200 to -600 would
        // lie behind it; from -1000 all of them are in front.
        s.cameraPositionZ = -1000.0f;
        s.blendingMode = BlendingMode::Normal;
        s.enableDuplicate = 1;
        return s;
    }
};

TEST_F(SceneCopies, CopiesSitAtTheirOffsets) {
    const struct {
        float start, end, offset, stepX, stepZ;
        // The factors that multiply the step, in drawing order. Both ends count, and a reversed
        // range is turned round: 3 to 0 with offset 0.5 gives 0.5, 1.5, 2.5 and 3.5. Factor 2.5
        // with a step of 10 puts the copy at x = 30 + 25 = 55.
        std::vector<float> k;
    } cases[] = {
        {0, 3, 0, 0, -200, {0, 1, 2, 3}},  // the defaults: z 0, -200, -400, -600
        {3, 0, 0.5f, 10, 0, {0.5f, 1.5f, 2.5f, 3.5f}},
        {2, 2, 0, 10, 0, {2}},
        {-1, 1, 0, 7, 30, {-1, 0, 1}},
    };
    sourceWith({{30, 20}}, argb(255, 255, 255, 255));
    for (const auto& c : cases) {
        startRender();
        EffectSettings s = farCamera();
        s.duplicateStart = c.start;
        s.duplicateEnd = c.end;
        s.duplicateOffset = c.offset;
        s.duplicatePositionOffsetX = c.stepX;
        s.duplicatePositionOffsetZ = c.stepZ;
        const std::vector<FeedbackItem> items = buildFeedback(s);
        ASSERT_EQ(items.size(), c.k.size()) << c.start << ".." << c.end;
        for (size_t j = 0; j < items.size(); ++j) {
            ASSERT_EQ(items[j].token, GL_POINT_TOKEN);
            double wx, wy, wz;
            project(30 + c.k[j] * c.stepX, 20, c.k[j] * c.stepZ, wx, wy, wz);
            EXPECT_NEAR(items[j].xyz[0], wx, 0.01) << "copy " << c.k[j];
            EXPECT_NEAR(items[j].xyz[1], wy, 0.01) << "copy " << c.k[j];
            // Window depth runs only from 0 to 1, so it needs a much finer tolerance than the
            // pixel positions.
            EXPECT_NEAR(items[j].xyz[2], wz, 1e-5) << "copy " << c.k[j];
        }
        endRender();
    }
}

// Replays the generator beside the pass and derives each expected position from the same draws.
// The replay starts from the seed again for each of the two cases, so the pass must do so too,
// whatever was drawn in an earlier render.
TEST_F(SceneCopies, EveryCopyMakesThreeDrawsFromSeed12020) {
    sourceWith({{30, 20}}, argb(255, 255, 255, 255));
    for (int fromCenter : {1, 0}) {
        startRender();
        EffectSettings s = farCamera();
        s.duplicateStart = 0;
        s.duplicateEnd = 2;
        s.duplicatePositionOffsetZ = 0;
        s.duplicateSpreadFromCenter = fromCenter;
        s.duplicateSpreadX = 100.0f;
        s.duplicateSpreadZ = 0.0f;  // no shift, still drawn
        const std::vector<FeedbackItem> items = buildFeedback(s);
        ASSERT_EQ(items.size(), 3u);
        RandomGenerator random;
        random.seed(12020);
        // With a spread of 100, a draw of 0.75 shifts a copy by 25 when centred and by 75 when
        // not.
        const float h = fromCenter ? 0.5f : 0.0f;
        for (size_t j = 0; j < 3; ++j) {
            // Not used below, but it has to be taken: without it d2 and d3 would each be one draw
            // early.
            random.draw();
            const float d2 = random.draw();
            const float d3 = random.draw();
            double wx, wy, wz;
            project(30 + (d3 - h) * 100.0f, 20 + (d2 - h) * s.duplicateSpreadY, 0, wx, wy, wz);
            EXPECT_NEAR(items[j].xyz[0], wx, 0.01) << j;
            EXPECT_NEAR(items[j].xyz[1], wy, 0.01) << j;
        }
        endRender();
    }
}

class SceneDriven : public ScenePixels {
protected:
    // The base goes first, because adding layers and choosing them needs a host that is set up.
    void SetUp() override {
        ScenePixels::SetUp();
        sourceWith({{30, 20}}, argb(255, 255, 255, 255));
        useLayer(kDriverLayerParam, vhost::Image(8, 8, argb(255, 255, 255, 255)));  // driver value 1
    }
    EffectSettings driven() {
        EffectSettings s = settings();
        s.enableLayerDriver = 1;
        s.applyDriverToZ = 0.0f;
        s.blendingMode = BlendingMode::Normal;
        return s;
    }
};

// The size is pointSize + driver x amount / 10, limited to 10: 3 + 200 / 10 = 23 becomes 10. An
// amount of -20 would give 1 but is ignored, so 3 stays.
TEST_F(SceneDriven, PointSizesFollowTheDriver) {
    const struct {
        float pointSize, amount, size;
    } cases[] = {
        {3, 5, 3.5f},     // 3 + 1 x 5 / 10
        {10, 5, 10},      // held to 10
        {3, 200, 10},
        {3, -20, 3},      // a negative amount: the undriven size
        {3, 0.005f, 3},   // too small to drive
    };
    for (const auto& c : cases) {
        startRender();
        EffectSettings s = driven();
        s.pointSize = c.pointSize;
        s.applyDriverToPointSize = c.amount;
        const std::vector<FeedbackItem> items = buildFeedback(s);
        EXPECT_EQ(countTokens(items, GL_POINT_TOKEN), 1);
        float size = 0.0f;
        glGetFloatv(GL_POINT_SIZE, &size);
        EXPECT_FLOAT_EQ(size, c.size) << c.pointSize << " " << c.amount;
        endRender();
    }
}

TEST_F(SceneDriven, SpheresHaveDetailPlusThreeSlicesAndADrivenRadius) {
    const struct {
        float detail, size, amount;
        // The radius is size + driver x amount / 20, where points divide by 10, and the slices are
        // detail + 3. Size 6 with amount 10 gives 6.5, size 3 with amount 20 gives 4, and detail 1
        // gives 4 slices.
        double radius;
        int slices;
    } cases[] = {{10, 6, 0, 6, 13}, {4, 6, 0, 6, 7}, {10, 6, 10, 6.5, 13}, {1, 3, 20, 4, 4}};
    for (const auto& c : cases) {
        startRender();
        EffectSettings s = driven();
        s.objectType = ObjectType::Sphere;
        s.sphereXDownsample = s.sphereYDownsample = 1.0f;
        s.sphereDetail = c.detail;
        s.sphereSize = c.size;
        s.applyDriverToPointSize = c.amount;
        ASSERT_EQ(build(s), PF_Err_NONE);
        const std::vector<uint8_t> scene = readPixels();
        // The same sphere drawn by hand under the lights and the cell's material
        // the pass left behind.
        auto sphere = [&](double radius, int slices) {
            // Depth has to go as well as colour: under GL_LESS the sphere already there would hide
            // a new one at the same depth.
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            GLUquadric* q = gluNewQuadric();
            // Saves the pass's matrix, so that the next call starts from the same view.
            glPushMatrix();
            glTranslatef(30, 20, 0);
            gluSphere(q, radius, slices, slices);
            glPopMatrix();
            gluDeleteQuadric(q);
            return readPixels();
        };
        EXPECT_EQ(scene, sphere(c.radius, c.slices)) << c.detail << " " << c.radius;
        EXPECT_NE(scene, sphere(c.radius, c.slices + 1)) << c.detail;
        EXPECT_NE(scene, sphere(c.radius + 0.5, c.slices)) << c.detail;
        endRender();
    }
}

TEST_F(ScenePixels, EveryObjectTypeDrawsWithoutAGlError) {
    vhost::Image image(30, 30);
    fillGridSource(image, 1, {{3, 3}, {4, 7}});
    useLayer(kLayerToUseParam, image);
    useLayer(kDriverLayerParam, vhost::Image(8, 8, argb(255, 90, 180, 40)));
    const struct {
        ObjectType objectType;
        float driverToPointSize;
        bool fog, copies;
    } cases[] = {{ObjectType::Point, 0, false, false}, {ObjectType::Point, 5, true, true}, {ObjectType::Sphere, 0, true, false},
                 {ObjectType::Sphere, 20, false, true}, {ObjectType::Surface, 0, true, true}, {ObjectType::Grid, 0, false, false},
                 {ObjectType::VerticalLines, 0, true, false}, {ObjectType::HorizontalLines, 0, false, true}};
    for (const auto& c : cases) {
        startRender();
        EffectSettings s = settings();
        s.objectType = c.objectType;
        s.enableLayerDriver = 1;
        s.applyDriverToPointSize = c.driverToPointSize;
        s.enableFog = c.fog;
        s.enableDuplicate = c.copies;
        s.sphereXDownsample = s.sphereYDownsample = 3.0f;
        // GL keeps errors until they are read, so older ones are cleared here; what is found after
        // the pass then comes from the pass.
        while (glGetError() != GL_NO_ERROR) {
        }
        ASSERT_EQ(build(s), PF_Err_NONE);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.objectType;
        EXPECT_GT(brightest(3), 0) << c.objectType << ": something was drawn";
        endRender();
    }
}

TEST_F(ScenePixels, FogIsSetOutsideTheListAndSwitchedOffWhenOff) {
    sourceWith({{30, 20}}, argb(255, 255, 255, 255));
    startRender();
    EffectSettings s = settings();
    s.enableFog = 1;
    s.fogStartingDepth = 100.0f;
    s.fogEndingDepth = 900.0f;
    s.fogColorRed = 255;
    s.fogColorGreen = 128;
    s.fogColorBlue = 0;
    ASSERT_EQ(build(s), PF_Err_NONE);
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    GLfloat value = 0, color[4] = {};
    GLint mode = 0, hint = 0;
    glGetFloatv(GL_FOG_START, &value);
    EXPECT_FLOAT_EQ(value, 100.0f);
    glGetFloatv(GL_FOG_END, &value);
    EXPECT_FLOAT_EQ(value, 900.0f);
    glGetFloatv(GL_FOG_DENSITY, &value);
    // Linear fog ignores the density, so this checks the stored value and not a visible effect.
    EXPECT_FLOAT_EQ(value, 0.35f);
    glGetIntegerv(GL_FOG_MODE, &mode);
    EXPECT_EQ(mode, GL_LINEAR);
    glGetIntegerv(GL_FOG_HINT, &hint);
    EXPECT_EQ(hint, GL_NICEST);
    glGetFloatv(GL_FOG_COLOR, color);
    EXPECT_FLOAT_EQ(color[0], 0.0f) << "blue first";
    EXPECT_NEAR(color[1], 128 / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(color[2], 1.0f);
    EXPECT_FLOAT_EQ(color[3], 0.0f);

    // A second pass in the same context with fog off.
    s.enableFog = 0;
    // No new render is started, so the first pass's state is still there and GL_FOG stays on
    // unless this pass turns it off.
    ASSERT_EQ(build(s), PF_Err_NONE);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
}

TEST_F(ScenePixels, WithoutALayerTheOutputWorldIsSampled) {
    startRender();
    PF_LayerDef& output = host.outputWorld();
    // Row 10, column 20. Rows are stepped in bytes, because rowbytes may exceed the size of a
    // row's pixels; columns are stepped in whole pixels.
    auto* pixel = reinterpret_cast<PF_Pixel*>(reinterpret_cast<uint8_t*>(output.data) + 10 * output.rowbytes) + 20;
    *pixel = argb(255, 0, 255, 0);
    EffectSettings s = settings();
    s.blendingMode = BlendingMode::Normal;
    const std::vector<FeedbackItem> items = buildFeedback(s);
    ASSERT_EQ(items.size(), 1u);
    double wx, wy, wz;
    project(20, 10, 0, wx, wy, wz);
    EXPECT_NEAR(items[0].xyz[0], wx, 0.01);
    EXPECT_NEAR(items[0].xyz[1], wy, 0.01);
}

TEST_F(ScenePixels, ASourceNoWiderThanTheStepDrawsNothing) {
    useLayer(kLayerToUseParam, vhost::Image(10, 30, argb(255, 255, 255, 255)));
    startRender();
    EffectSettings s = settings();
    s.pointXDownsample = 10.0f;
    // Taken after the surface is made, so the difference covers the pass alone.
    const vhost::Balance before = host.balance();
    const std::vector<FeedbackItem> items = buildFeedback(s);
    EXPECT_TRUE(items.empty());
    // The extra parentheses keep the preprocessor from splitting the macro's argument at the comma
    // inside the braces. Even with nothing to draw, the pass must give back the suites, handles
    // and checkouts it took.
    EXPECT_TRUE((BalanceDelta{before, host.balance()}.even()));
}

}  // namespace
