// Scenes for frame-level render tests: the stand-in host with one footage layer
// that the effect sits on, driven either through the loaded plug-in or by direct
// calls of renderFrame.
#pragma once

#include <memory>
#include <string>

#include "core/global_data.h"
#include "host/host.h"
#include "platform/gdi_wgl.h"

using namespace vx;

namespace vx {
class DibSection;
}  // namespace vx

// Host parameter index of the control that fills the named EffectSettings field.
int controlIndex(const char* field);

// A picture of one colour (host order, premultiplied) with a transparent border of `border` pixels.
vhost::ImagePtr solidImage(int width, int height, PF_Pixel colour, int border = 0);
// Sets the composition to one footage layer carrying the effect.
void useSingleLayer(vhost::Host& host, vhost::FootageFn footage, int width, int height);

// Frames the layer with the effect's own camera: the picture shows the whole
// layer, point for point, "Normal" blending, points unlit in their pixel's colour.
void frameTheLayer(vhost::Host& host, int width, int height);

// Renders through the loaded plug-in.
struct PluginScene {
    vhost::Host host{VOXTERA_PLUGIN_FILE};
    explicit PluginScene(vhost::ImagePtr picture);
    PluginScene(vhost::FootageFn footage, int width, int height);
    PF_Err render(vhost::Image& out, A_long time = 0);
    std::string message;
};

// Calls renderFrame directly, with a global record of its own and a GL context of
// the test's current before each render, so that a render can be seen to give it back.
struct DirectScene {
    vhost::Host host;
    GlobalData global{};
    void* globalBlock = &global;

    explicit DirectScene(vhost::ImagePtr picture);
    ~DirectScene();
    // Prepares the render command's in-data at `time`.
    void prepare(A_long time = 0);
    PF_Err render();  // renderFrame on what prepare() set up
    bool renderFieldsClear() const {
        return !global.offscreen && !global.offscreenDC && !global.renderContext;
    }

    std::unique_ptr<DibSection> ownSurface;
    HGLRC ownContext = nullptr;
};
