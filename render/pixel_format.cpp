#include "render/pixel_format.h"

namespace vx {

// No accumulation bits are asked for, yet motion blur needs an accumulation
// buffer: every context of the OSMesa stand-in carries a 16-bit one, and the
// bitmap formats Windows (and Wine) choose for this request come with one.
bool setOffscreenPixelFormat(HDC hdc) {
    PIXELFORMATDESCRIPTOR descriptor{};
    descriptor.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = 24;
    descriptor.cAlphaBits = 8;
    descriptor.cDepthBits = 32;
    descriptor.iLayerType = PFD_MAIN_PLANE;

    int format = ChoosePixelFormat(hdc, &descriptor);
    return SetPixelFormat(hdc, format, &descriptor) != FALSE;
}

}  // namespace vx
