/*
 * Builds the scenes that the frame-level tests render: one footage layer with the effect on it,
 * seen square-on by the effect's own camera. PluginScene goes through the host's commands to the
 * loaded plug-in, while DirectScene registers the parameters itself and calls renderFrame. In
 * both, the composition is set first, then the parameters are registered, and only then are their
 * values set. A DirectScene also needs prepare() before each render().
 */
#include "render_fixture.h"

#include <cmath>
#include <stdexcept>

#include "params/controls.h"
#include "params/effect_settings.h"
#include "render/dib_section.h"
#include "render/pixel_format.h"
#include "render/render_frame.h"

using namespace vx;

int controlIndex(const char* field) {
    const Control* control = findControlByField(field);
    // A misspelt or renamed field stops the test here instead of setting some other parameter.
    if (!control) throw std::logic_error(std::string("no control for ") + field);
    return control->index;
}

vhost::ImagePtr solidImage(int width, int height, PF_Pixel colour, int border) {
    auto image = std::make_shared<vhost::Image>(width, height);
    // A border of 4 on 40 x 30 fills 32 x 22 pixels. A border of half the smaller side or more
    // fills none.
    for (int y = border; y < height - border; ++y)
        for (int x = border; x < width - border; ++x) image->at(x, y) = colour;
    return image;
}

void useSingleLayer(vhost::Host& host, vhost::FootageFn footage, int width, int height) {
    vhost::Composition& comp = host.composition();
    comp.width = width;
    comp.height = height;
    vhost::Layer layer;
    layer.name = "source";
    layer.objectType = AEGP_ObjectType_AV;
    layer.footage = std::move(footage);
    comp.layers = {layer};
    comp.effectLayer = 0;
}

void frameTheLayer(vhost::Host& host, int width, int height) {
    // Halved as doubles, so an odd size keeps its true centre. For a height of 48, cy is 24 and
    // the camera stands at z = -24 / 0.4142, about -57.9.
    const double cx = width / 2.0, cy = height / 2.0;
    host.setPopup(kBlendingModeParam, choiceNumber(BlendingMode::Normal));
    host.setPopup(kObjectTypeParam, choiceNumber(ObjectType::Point));
    host.setFixed(controlIndex("anchorX"), cx);
    host.setFixed(controlIndex("anchorY"), cy);
    host.setFixed(controlIndex("cameraPositionX"), cx);
    host.setFixed(controlIndex("cameraPositionY"), cy);
    // A 45 degree view angle sees the layer's height at this distance.
    host.setFixed(controlIndex("cameraPositionZ"), -cy / std::tan(22.5 * 3.14159265358979 / 180.0));
    host.setFixed(controlIndex("pointOfInterestX"), cx);
    host.setFixed(controlIndex("pointOfInterestY"), cy);
}

PluginScene::PluginScene(vhost::ImagePtr picture)
    : PluginScene([picture](double) { return picture; }, picture->width, picture->height) {}

PluginScene::PluginScene(vhost::FootageFn footage, int width, int height) {
    useSingleLayer(host, std::move(footage), width, height);
    // The parameters must exist before frameTheLayer gives them values.
    if (host.globalSetup() != PF_Err_NONE || host.paramsSetup() != PF_Err_NONE)
        throw std::runtime_error("plug-in set-up failed");
    frameTheLayer(host, width, height);
}

PF_Err PluginScene::render(vhost::Image& out, A_long time) { return host.render(time, 1, 1, out, message); }

DirectScene::DirectScene(vhost::ImagePtr picture) {
    useSingleLayer(host, [picture](double) { return picture; }, picture->width, picture->height);
    host.prepare(PF_Cmd_PARAMS_SETUP);
    if (registerParameters(&host.inData(), &host.outData()) != PF_Err_NONE) throw std::runtime_error("registration failed");
    frameTheLayer(host, picture->width, picture->height);

    // A small surface and context of the test's own, unrelated to the picture's size; they serve
    // only to be current when renderFrame is entered.
    ownSurface = std::make_unique<DibSection>();
    ownSurface->create(4, 4, 24);
    setOffscreenPixelFormat(ownSurface->dc()->hdc());
    ownContext = wglCreateContext(ownSurface->dc()->hdc());
}

// The context goes before ownSurface, which is released after this body and owns its device
// context.
DirectScene::~DirectScene() {
    wglMakeCurrent(nullptr, nullptr);
    if (ownContext) wglDeleteContext(ownContext);
}

void DirectScene::prepare(A_long time) {
    host.prepare(PF_Cmd_RENDER, time);
    // The host's field gets the address of a pointer to the record, not of the record: a handle is
    // a pointer to a pointer.
    host.inData().global_data = &globalBlock;
}

PF_Err DirectScene::render() {
    // Done before each render, so that a test can check afterwards that this very context is
    // current again.
    wglMakeCurrent(ownSurface->dc()->hdc(), ownContext);
    return renderFrame(&host.inData(), &host.outData(), host.paramArray(), &host.outputWorld());
}
