// Draws finished vertex arrays into a fresh off-screen GL context and reads the frame back as four
// byte planes. drawFloor creates the context, applies the shared render state, sets projection and
// view, draws and reads back, in that order, because each step acts on whichever context is
// current. The guard object keeps the context current for one scope, so the planes have to be
// copied out before it ends.
#define GL_GLEXT_PROTOTYPES 1
#include "bench/render_floor.h"

#include "view/clip_planes.h"

#include "bench/render_scene.h"
#include "platform/gdi_wgl.h"
#include "render/dib_section.h"
#include "render/pixel_format.h"
#include "scene/point_transform.h"
#include "view/camera.h"
#include "view/view_setup.h"

using namespace vx;

namespace benchrender {

namespace {

// A surface and context of the render's kind, current for its lifetime.
struct FloorContext {
    DibSection surface;
    HGLRC context = nullptr;
    bool current = false;

    FloorContext(int width, int height) {
        surface.create(width, height, 24);
        HDC dc = surface.dc() ? surface.dc()->hdc() : nullptr;
        // The pixel format has to be on the device context before wglCreateContext. A failure at
        // any step leaves current false, which is what callers test.
        if (dc && setOffscreenPixelFormat(dc)) context = wglCreateContext(dc);
        if (context) current = wglMakeCurrent(dc, context) != FALSE;
    }
    // Unbinds first, then deletes the context. The surface member is destroyed after this body, so
    // its device context outlives the GL context.
    ~FloorContext() {
        wglMakeCurrent(nullptr, nullptr);
        if (context) wglDeleteContext(context);
    }
    FloorContext(const FloorContext&) = delete;
    FloorContext& operator=(const FloorContext&) = delete;
};

void setCameraAndView(const EffectSettings& s, PF_InData* inData, int width, int height) {
    const CameraSetup camera = resolveCamera(inData, s);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(camera.viewAngle,
                   double(width) / double(height) * rationalScaleFactor(inData->pixel_aspect_ratio), kNearPlane,
                   kFarPlane);
    setUpView(s, inData, camera.eye, camera.target, camera.rotation);
}

void drawArrays(const EffectSettings& s, const FloorGeometry& g) {
    if (g.mode == GL_POINTS) glPointSize(s.pointSize);
    if (g.mode == GL_LINE_STRIP) glLineWidth(s.gridSize);
    glEnableClientState(GL_VERTEX_ARRAY);
    // GL reads these client arrays at the draw call, so the vectors must not change or be freed
    // before then.
    glVertexPointer(3, GL_FLOAT, 0, g.positions.data());
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, g.colours.data());
    if (g.lit) {
        // The per-cell diffuse material of the render, as a colour array.
        glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, g.normals.data());
    }
    // A line layout with no visible cell also lands here; its vertex count is 0, so nothing is
    // drawn.
    if (g.firsts.empty()) {
        glDrawArrays(g.mode, 0, GLsizei(g.vertexCount()));
    } else {
        glMultiDrawArrays(g.mode, g.firsts.data(), g.counts.data(), GLsizei(g.firsts.size()));
    }
}

void readPlanes(int width, int height, std::vector<uint8_t>& planes) {
    const std::size_t n = std::size_t(width) * std::size_t(height);
    planes.resize(4 * n);
    glFinish();
    // The default alignment of 4 pads rows: a width of 5 would take 8 bytes a row and overrun a
    // plane sized width x height.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_ALPHA, GL_UNSIGNED_BYTE, planes.data());
    glReadPixels(0, 0, width, height, GL_RED, GL_UNSIGNED_BYTE, planes.data() + n);
    glReadPixels(0, 0, width, height, GL_GREEN, GL_UNSIGNED_BYTE, planes.data() + 2 * n);
    glReadPixels(0, 0, width, height, GL_BLUE, GL_UNSIGNED_BYTE, planes.data() + 3 * n);
}

}  // namespace

bool drawFloor(const EffectSettings& settings, PF_InData* inData, const FloorGeometry& geometry, int width,
               int height, std::vector<uint8_t>& planes) {
    FloorContext gl(width, height);
    if (!gl.current) return false;
    setRenderState(settings);
    setCameraAndView(settings, inData, width, height);
    drawArrays(settings, geometry);
    readPlanes(width, height, planes);
    return true;
}

std::string glRendererName() {
    FloorContext gl(4, 4);
    if (!gl.current) return "no context";
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return std::string(renderer ? renderer : "?") + ", " + (version ? version : "?");
}

}  // namespace benchrender
