#pragma once

#include "platform/gdi_wgl.h"

namespace vx {

// Sets the offscreen OpenGL pixel format (24-bit colour, 8-bit alpha, 32-bit
// depth, drawn into a bitmap) on a surface's device context.
bool setOffscreenPixelFormat(HDC hdc);

}  // namespace vx
