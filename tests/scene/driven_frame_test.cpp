// A pass with the layer driver on: a driver layer black on its left half and
// white on its right moves only the points over the white half, by the
// "Apply Driver To" amounts, and turns them by the driven rotation.
#include <cmath>

#include "scene_fixture.h"

using namespace vx;

namespace {

constexpr PF_ParamIndex kDriverLayer = 125;

struct Moved {
    float toX, toY, toZ, toZRotation;
};

class DrivenFrame : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        vhost::Image source(kWidth, kHeight);  // transparent but two points
        source.at(10, 10) = argb(255, 255, 255, 255);
        source.at(60, 10) = argb(255, 255, 255, 255);
        useLayer(kLayerToUseParam, source);
        vhost::Image driver(kWidth, kHeight, argb(255, 0, 0, 0));
        for (int y = 0; y < kHeight; ++y)
            for (int x = kWidth / 2; x < kWidth; ++x) driver.at(x, y) = argb(255, 255, 255, 255);
        useLayer(kDriverLayer, driver);
    }
};

TEST_F(DrivenFrame, OnlyPointsOverTheWhiteHalfMoveByTheAmounts) {
    const Moved cases[] = {
        {0, 0, 0, 0},     // driven by nothing: both stay
        {5, 10, 0, 0},    // the right point moves right 5 and down 10
        {0, 0, -8, 0},    // towards the camera
        {0, 0, 25, 0},    // away from it
        {-8, 4, 30, 0},
        {0, 0, 0, 10},    // turned 10 degrees about Z, about the anchor (the layer origin)
    };
    for (const Moved& c : cases) {
        startRender();
        EffectSettings s = settings();
        s.blendingMode = BlendingMode::Normal;
        s.enableLayerDriver = 1;
        s.applyDriverToX = c.toX;
        s.applyDriverToY = c.toY;
        s.applyDriverToZ = c.toZ;
        s.applyDriverToZRotation = c.toZRotation;
        const std::vector<FeedbackItem> items = buildFeedback(s);
        ASSERT_EQ(countTokens(items, GL_POINT_TOKEN), 2);
        // The column loop runs left to right: the black-half point comes first.
        const double turn = c.toZRotation * M_PI / 180.0;
        const double rx = (60 + c.toX) * std::cos(turn) - (10 + c.toY) * std::sin(turn);
        const double ry = (60 + c.toX) * std::sin(turn) + (10 + c.toY) * std::cos(turn);
        const double expected[2][3] = {{10, 10, 0}, {rx, ry, c.toZ}};
        for (int j = 0; j < 2; ++j) {
            double wx, wy, wz;
            project(expected[j][0], expected[j][1], expected[j][2], wx, wy, wz);
            EXPECT_NEAR(items[j].xyz[0], wx, 0.02) << "point " << j << " toX " << c.toX << " rot " << c.toZRotation;
            EXPECT_NEAR(items[j].xyz[1], wy, 0.02) << "point " << j << " toY " << c.toY << " rot " << c.toZRotation;
            EXPECT_NEAR(items[j].xyz[2], wz, 1e-5) << "point " << j << " toZ " << c.toZ;
        }
        endRender();
    }
}

}  // namespace
