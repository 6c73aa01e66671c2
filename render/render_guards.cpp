/*
 * Creates, switches to and tears down the offscreen surface and its OpenGL context. The handles
 * live in the global record, so teardown works from those fields and clears them, which leaves a
 * later release, such as the destructor's, nothing to do. notePrevious has to run before
 * makeCurrent, or the context to return to is lost.
 */
#include "render/render_guards.h"

#include <cstring>

#include "render/dib_section.h"
#include "render/pixel_format.h"

namespace vx {

void RenderSurface::create(A_long width, A_long height) {
    global_.offscreen = new DibSection();
    global_.offscreen->create(width, height, 24);
    DeviceContext* dc = global_.offscreen->dc();
    global_.offscreenDC = dc ? dc->hdc() : nullptr;
    setOffscreenPixelFormat(global_.offscreenDC);
    global_.renderContext = wglCreateContext(global_.offscreenDC);
}

void RenderSurface::notePrevious() {
    previousDC = wglGetCurrentDC();
    previousContext = wglGetCurrentContext();
    previousNoted_ = true;
}

bool RenderSurface::makeCurrent() {
    return wglMakeCurrent(global_.offscreenDC, global_.renderContext) != FALSE;
}

void RenderSurface::release() {
    // Without a noted context there is nothing to restore, and the current one is left alone.
    if (previousNoted_) {
        previousNoted_ = false;
        wglMakeCurrent(previousDC, previousContext);
    }
    if (global_.renderContext) wglDeleteContext(global_.renderContext);
    delete global_.offscreen;
    clearFields();
}

void RenderSurface::abandon() {
    if (global_.renderContext) wglDeleteContext(global_.renderContext);
    delete global_.offscreen;
    clearFields();
    // clearFields leaves previousDC and previousContext as they are, so they can still be used
    // here.
    wglMakeCurrent(previousDC, previousContext);
}

void RenderSurface::clearFields() {
    previousNoted_ = false;
    global_.offscreen = nullptr;
    global_.offscreenDC = nullptr;
    global_.renderContext = nullptr;
}

}  // namespace vx
