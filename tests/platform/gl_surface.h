// A DibSection with its pixel format and rendering context, for the tests.
#pragma once

#include "platform/gdi_wgl.h"
#include "render/dib_section.h"
#include "render/pixel_format.h"

#include <cstdint>

using namespace vx;

// Construction runs in the order WGL needs: bitmap, pixel format, context. The destructor deletes
// the context before the surface member goes, and copying is barred because two owners would
// delete the same context.
struct GlSurface {
    DibSection surface;
    HGLRC context = nullptr;

    GlSurface(std::int32_t width, std::int32_t height) {
        surface.create(width, height, 24);
        setOffscreenPixelFormat(hdc());
        context = wglCreateContext(hdc());
    }
    ~GlSurface() {
        if (context) wglDeleteContext(context);
    }
    GlSurface(const GlSurface&) = delete;
    GlSurface& operator=(const GlSurface&) = delete;

    HDC hdc() const { return surface.dc()->hdc(); }
    bool makeCurrent() const { return wglMakeCurrent(hdc(), context) != FALSE; }
};
