#include "scene_fixture.h"

#include <cmath>

#include "render/pixel_format.h"
#include "render/render_frame.h"
#include "render/render_pass.h"
#include "shell/commands.h"

using namespace vx;

namespace {

constexpr double kViewAngle = 45.0;

}  // namespace

void setBlendingState(const EffectSettings& s) {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glDepthMask(GL_TRUE);
    // Spheres take this branch in Add mode too.
    if (s.blendingMode == BlendingMode::Normal || s.objectType == ObjectType::Sphere) {
        glDepthFunc(GL_LESS);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        // The depth test stays on, because GL writes no depth with it off; GL_ALWAYS lets farther
        // fragments through, so they add up in any order.
        glDepthFunc(GL_ALWAYS);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    }
}

int countTokens(const std::vector<FeedbackItem>& items, GLfloat token) {
    int n = 0;
    for (const FeedbackItem& item : items) n += item.token == token ? 1 : 0;
    return n;
}

void SceneTest::SetUp() {
    host.composition().width = kWidth;
    host.composition().height = kHeight;
    host.prepare(PF_Cmd_GLOBAL_SETUP);
    ASSERT_EQ(globalSetup(&host.inData(), &host.outData(), host.paramArray(), &host.outputWorld()), PF_Err_NONE);
    host.prepare(PF_Cmd_PARAMS_SETUP);
    ASSERT_EQ(paramsSetup(&host.inData(), &host.outData(), host.paramArray(), &host.outputWorld()), PF_Err_NONE);

    // Some other context is current before every render; it must be current again after one.
    previousSurface_ = std::make_unique<DibSection>();
    previousSurface_->create(4, 4, 24);
    previousDC = previousSurface_->dc()->hdc();
    // Windows creates a context only for a DC that already has a pixel format.
    setOffscreenPixelFormat(previousDC);
    previousContext = wglCreateContext(previousDC);
    ASSERT_NE(previousContext, nullptr);
    ASSERT_TRUE(wglMakeCurrent(previousDC, previousContext));
}

// Does nothing when no surface exists, so TearDown can call it after a test that has already ended
// its render.
void SceneTest::endRender() { surface_.reset(); }

void SceneTest::TearDown() {
    endRender();
    // The context is released before it is deleted, and deleted before the surface whose DC it was
    // made for.
    wglMakeCurrent(nullptr, nullptr);
    if (previousContext) wglDeleteContext(previousContext);
    previousSurface_.reset();
    host.prepare(PF_Cmd_GLOBAL_SETDOWN);
    globalSetdown(&host.inData(), &host.outData(), host.paramArray(), &host.outputWorld());
}

void SceneTest::useLayer(PF_ParamIndex index, const vhost::Image& image) {
    auto kept = std::make_shared<vhost::Image>(image);
    // Holds the image until the fixture goes, even when a test clears the composition's layers.
    images_.push_back(kept);
    host.composition().layers.push_back(vhost::footageLayer("layer " + std::to_string(index), kept));
    host.setLayer(index, static_cast<int>(host.composition().layers.size()) - 1);
}

void SceneTest::startRender(A_long time, int downsampleX, int downsampleY) {
    host.prepare(PF_Cmd_RENDER, time, downsampleX, downsampleY);
    frameTime = time;
    width = host.outputWorld().width;
    height = host.outputWorld().height;

    surface_.reset();
    surface_.emplace(global());
    surface_->create(width, height);
    ASSERT_NE(global().renderContext, nullptr);
    surface_->notePrevious();
    ASSERT_TRUE(surface_->makeCurrent());
}

EffectSettings SceneTest::settings() {
    EffectSettings s = takeSnapshot(host.paramArray());
    // At this distance the view is exactly `height` units tall at z = 0, so one unit is one pixel:
    // 48 rows give 24 / tan(22.5 degrees) = 57.94.
    const float distance = static_cast<float>(height / 2.0 / std::tan(kViewAngle / 2.0 * M_PI / 180.0));
    s.viewAngle = static_cast<float>(kViewAngle);
    s.cameraPositionX = s.pointOfInterestX = width / 2.0f;
    s.cameraPositionY = s.pointOfInterestY = height / 2.0f;
    s.cameraPositionZ = -distance;
    s.pointOfInterestZ = 0.0f;
    s.cameraRotationX = s.cameraRotationY = s.cameraRotationZ = 0.0f;
    s.anchorX = s.anchorY = s.anchorZ = 0.0f;
    s.positionX = s.positionY = s.positionZ = 0.0f;
    return s;
}

PF_Err SceneTest::build(EffectSettings& s) {
    setBlendingState(s);
    CameraSetup camera{};
    const PF_Err err =
        renderPass(&host.inData(), &host.outputWorld(), OutputSize{width, height}, s, frameTime, *surface_, camera);
    focalDistance = camera.focalDistance;
    aperture = camera.aperture;
    return err;
}

std::vector<FeedbackItem> SceneTest::buildFeedback(EffectSettings& s) {
    std::vector<GLfloat> buffer(1 << 20);
    // GL refuses feedback mode until it has been given a buffer.
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    const PF_Err err = build(s);
    // Leaving feedback mode returns the number of floats written, or a negative number on
    // overflow, in which case the loop below yields no items.
    const GLint values = glRenderMode(GL_RENDER);
    EXPECT_EQ(err, PF_Err_NONE);
    EXPECT_GE(values, 0) << "feedback buffer overflow";

    std::vector<FeedbackItem> items;
    for (GLint k = 0; k < values;) {
        FeedbackItem item{buffer[k++], {}};
        int vertices = 0;
        const GLenum token = static_cast<GLenum>(item.token);
        if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN ||
            token == GL_COPY_PIXEL_TOKEN) {
            vertices = 1;
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            vertices = 2;
        } else if (token == GL_POLYGON_TOKEN) {
            // A polygon carries its corner count: a triangle takes 1 + 1 + 9 = 11 values.
            vertices = static_cast<int>(buffer[k++]);
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            ++k;
            continue;
        }
        item.xyz.assign(buffer.begin() + k, buffer.begin() + k + 3 * vertices);
        k += 3 * vertices;
        items.push_back(item);
    }
    return items;
}

std::vector<uint8_t> SceneTest::readPixels() const {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    glFinish();
    // Rows come without padding, so pixel (x, y) starts at (y * width + x) * 4.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Reads whatever matrices are current, so it has to follow a pass and come before endRender().
// winY counts from the bottom, like the rows of readPixels().
void SceneTest::project(double x, double y, double z, double& winX, double& winY, double& winZ) const {
    GLdouble modelview[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    gluProject(x, y, z, modelview, projection, viewport, &winX, &winY, &winZ);
}
