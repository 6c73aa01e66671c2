/*
 * Builds a composition around one picture in the host and calls the effect's command functions on
 * it directly. The constructor runs global set-up, then parameter set-up, then changes controls;
 * the destructor runs the matching set-down. prepare() has to come before render(), which works on
 * the data it laid out, while snapshot() calls it itself. The GL state set here is shared by the
 * code that redraws the same frame.
 */
#include "bench/render_scene.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "params/controls.h"
#include "platform/gdi_wgl.h"
#include "render/render_frame.h"
#include "shell/commands.h"

using namespace vx;

namespace benchrender {

namespace {

// Finds a control by its field name and throws on an unknown name, so a renamed field stops the
// run instead of changing some other control.
int controlIndex(const char* field) {
    const Control* control = findControlByField(field);
    if (!control) throw std::logic_error(std::string("no control for ") + field);
    return control->index;
}

constexpr double kFramedViewAngle = 22.9;

// Clamps to 0..1 before scaling, so the result never exceeds alpha: 0.5 at alpha 200 gives 100.
uint8_t premultiplied(double channel, uint8_t alpha) {
    const double c = std::fmin(std::fmax(channel, 0.0), 1.0);
    return static_cast<uint8_t>(std::lround(c * alpha));
}

}  // namespace

const char* objectName(ObjectType objectType) {
    switch (objectType) {
        case ObjectType::Point: return "Point";
        case ObjectType::Sphere: return "Sphere";
        case ObjectType::Surface: return "Surface";
        case ObjectType::Grid: return "Grid";
        default: return "?";
    }
}

vhost::ImagePtr sourcePicture() {
    // Built on the first call and then shared by every scene that uses the default, so a change to
    // its pixels would show in all of them.
    static const vhost::ImagePtr picture = [] {
        auto image = std::make_shared<vhost::Image>(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const double u = double(x) / (kWidth - 1);
                const double v = double(y) / (kHeight - 1);
                const double wave = 0.5 + 0.5 * std::sin(0.031 * x + 0.017 * y);
                // Integer division gives the four steps 0, 31, 63 and 95, so patches of 64 x 48
                // pixels have alpha 160, 191, 223 or 255.
                const uint8_t alpha = static_cast<uint8_t>(160 + ((x / 64 + y / 48) % 4) * 95 / 3);
                image->at(x, y) = PF_Pixel{alpha, premultiplied(u, alpha), premultiplied(wave, alpha),
                                           premultiplied(1.0 - v, alpha)};
            }
        }
        return image;
    }();
    return picture;
}

EffectScene::EffectScene(ObjectType objectType, Framing framing, vhost::ImagePtr source)
    : picture(source ? std::move(source) : sourcePicture()) {
    vhost::Composition& comp = host.composition();
    comp.width = picture->width;
    comp.height = picture->height;
    comp.layers = {vhost::footageLayer("source", picture)};
    comp.effectLayer = 0;
    // Dividing by 360 halves the angle while converting it to radians: 540 / tan(11.45 degrees) is
    // about 2666 pixels.
    if (framing == Framing::kWholeLayer) {
        // Zoom so that the layer's height fills the view at the layer's plane.
        const double zoom = kHeight / 2.0 / std::tan(kFramedViewAngle / 360.0 * 3.14159265358979);
        comp.layers.push_back(
            vhost::cameraLayer("camera", kWidth / 2.0, kHeight / 2.0, -zoom, kWidth / 2.0, kHeight / 2.0, 0, zoom));
    }

    host.prepare(PF_Cmd_GLOBAL_SETUP);
    if (globalSetup(&host.inData(), &host.outData(), host.paramArray(), &host.outputWorld()) != PF_Err_NONE)
        throw std::runtime_error("global set-up failed");
    host.prepare(PF_Cmd_PARAMS_SETUP);
    if (paramsSetup(&host.inData(), &host.outData(), host.paramArray(), &host.outputWorld()) != PF_Err_NONE)
        throw std::runtime_error("parameter set-up failed");
    host.setPopup(controlIndex("objectType"), choiceNumber(objectType));
    // Point scenes also set both downsample controls to 1, so they change more than the object
    // type.
    if (objectType == ObjectType::Point) {
        host.setFixed(controlIndex("pointXDownsample"), 1);
        host.setFixed(controlIndex("pointYDownsample"), 1);
    }
}

EffectScene::~EffectScene() {
    host.prepare(PF_Cmd_GLOBAL_SETDOWN);
    globalSetdown(&host.inData(), &host.outData(), host.paramArray(), &host.outputWorld());
}

void EffectScene::prepare() { host.prepare(PF_Cmd_RENDER, 0); }

PF_Err EffectScene::render() {
    return renderFrame(&host.inData(), &host.outData(), host.paramArray(), &host.outputWorld());
}

void setRenderState(const EffectSettings& s) {
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glDepthMask(GL_TRUE);
    // Spheres take this branch whatever their blending mode. Nearer fragments win the depth test
    // and blend over what is there, so draw order matters; in the other branch every fragment
    // passes and adds its light, so order does not.
    if (s.blendingMode == BlendingMode::Normal || s.objectType == ObjectType::Sphere) {
        glDepthFunc(GL_LESS);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDepthFunc(GL_ALWAYS);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    }
}

EffectSettings EffectScene::snapshot() {
    prepare();
    EffectSettings settings = takeSnapshot(host.paramArray());
    return settings;
}

}  // namespace benchrender
