#include "render/render_guards.h"

#include <cstring>

#include "render/dib_section.h"
#include "render/pixel_format.h"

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
    if (previousNoted_) {
        previousNoted_ = false;
        wglMakeCurrent(previousDC, previousContext);
    }
    if (global_.renderContext) wglDeleteContext(global_.renderContext);
    delete global_.offscreen;
    forgetReleased();
}

void RenderSurface::forgetReleased() {
    previousNoted_ = false;
    global_.offscreen = nullptr;
    global_.offscreenDC = nullptr;
    global_.renderContext = nullptr;
}

bool ReadbackHandle::allocate(std::size_t bytes) {
    handle_ = suite_->host_new_handle(bytes);
    if (!handle_) return false;
    data_ = static_cast<unsigned char*>(suite_->host_lock_handle(handle_));
    if (!data_) return false;
    std::memset(data_, 0, bytes);
    return true;
}

void ReadbackHandle::release() {
    if (data_) suite_->host_unlock_handle(handle_);
    data_ = nullptr;
    if (handle_) suite_->host_dispose_handle(handle_);
    handle_ = nullptr;
}
