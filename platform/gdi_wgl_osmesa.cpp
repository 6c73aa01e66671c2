// GDI/WGL stand-in on Mesa's OSMesa (non-Windows builds).
//
// Every handle is a pointer to one of the small records below. A bitmap owns
// two buffers: the DIB memory handed out through CreateDIBSection, and the
// RGBA colour buffer OSMesa renders into (4 bytes per pixel, biWidth x
// biHeight, allocated on the first bind). Pictures are read back with
// glReadPixels; the DIB memory does not receive them.
//
// OSMesa's largest surface is 16384 x 16384 pixels (OSMESA_MAX_WIDTH/HEIGHT).
// OSMesaMakeCurrent itself accepts larger buffers without complaint, so
// wglMakeCurrent refuses them here, before binding and again against the
// limit the running Mesa reports.
#include "platform/gdi_wgl.h"

#include <GL/osmesa.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>

namespace {

constexpr int kPixelFormatRgba = 1;
constexpr GLint kDepthBits = 24;
constexpr GLint kAccumBits = 16;
constexpr LONG kMaxSurfaceSize = 16384;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<std::uint8_t, FreeDeleter>;

struct OSMesaDeleter {
    void operator()(osmesa_context* c) const { OSMesaDestroyContext(c); }
};

// rowBytes x rows, or 0 when either is 0 or the product does not fit in size_t.
std::size_t checkedSize(std::uint64_t rowBytes, std::uint64_t rows) {
    if (rowBytes == 0 || rows == 0) return 0;
    if (rowBytes > std::numeric_limits<std::size_t>::max() / rows) return 0;
    return static_cast<std::size_t>(rowBytes * rows);
}

Buffer allocateZeroed(std::size_t bytes) {
    return Buffer(static_cast<std::uint8_t*>(bytes ? std::calloc(bytes, 1) : nullptr));
}

}  // namespace

struct VoxteraBitmap {
    bool stock = false;
    LONG width = 0;
    LONG height = 0;
    WORD bitCount = 0;
    Buffer bits;
    Buffer colour;
    VoxteraDeviceContext* selectedInto = nullptr;
};

struct VoxteraDeviceContext {
    VoxteraBitmap stockBitmap;  // what a new DC holds, as on Windows: 1x1, no memory
    VoxteraBitmap* selected = &stockBitmap;
    int pixelFormat = 0;

    VoxteraDeviceContext() {
        stockBitmap.stock = true;
        stockBitmap.width = 1;
        stockBitmap.height = 1;
        stockBitmap.bitCount = 1;
    }
};

struct VoxteraRenderContext {
    std::unique_ptr<osmesa_context, OSMesaDeleter> osmesa;
    int pixelFormat = 0;
};

namespace {

// The one piece of state: what this thread has bound.
struct CurrentBinding {
    HDC dc = nullptr;
    HGLRC context = nullptr;
    VoxteraBitmap* target = nullptr;
};
thread_local CurrentBinding current;

void releaseCurrent() {
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    current = CurrentBinding{};
}

void releaseIfBound(bool bound) {
    if (bound) releaseCurrent();
}

bool colourBufferReady(VoxteraBitmap& bitmap) {
    if (bitmap.colour) return true;
    std::size_t bytes = checkedSize(static_cast<std::uint64_t>(bitmap.width) * 4u,
                                    static_cast<std::uint64_t>(bitmap.height));
    bitmap.colour = allocateZeroed(bytes);
    return bitmap.colour != nullptr;
}

bool withinReportedLimit(const VoxteraBitmap& bitmap) {
    GLint maxWidth = 0;
    GLint maxHeight = 0;
    OSMesaGetIntegerv(OSMESA_MAX_WIDTH, &maxWidth);
    OSMesaGetIntegerv(OSMESA_MAX_HEIGHT, &maxHeight);
    return (maxWidth <= 0 || bitmap.width <= maxWidth) &&
           (maxHeight <= 0 || bitmap.height <= maxHeight);
}

}  // namespace

HDC CreateCompatibleDC(HDC) {
    return new (std::nothrow) VoxteraDeviceContext();
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* pbmi, UINT usage, void** ppvBits,
                         HANDLE hSection, DWORD) {
    if (ppvBits) *ppvBits = nullptr;
    if (!pbmi || usage != DIB_RGB_COLORS || hSection) return nullptr;
    const BITMAPINFOHEADER& header = pbmi->bmiHeader;
    if (header.biCompression != BI_RGB || header.biPlanes != 1) return nullptr;
    if (header.biBitCount != 24 && header.biBitCount != 32) return nullptr;
    if (header.biWidth <= 0 || header.biHeight <= 0) return nullptr;

    std::uint64_t rowBytes =
        (static_cast<std::uint64_t>(header.biWidth) * header.biBitCount + 31) / 32 * 4;
    // GDI keeps a row's byte count in a LONG (BITMAP::bmWidthBytes).
    if (rowBytes > static_cast<std::uint64_t>(std::numeric_limits<LONG>::max())) return nullptr;
    std::size_t bytes = checkedSize(rowBytes, static_cast<std::uint64_t>(header.biHeight));
    if (bytes == 0) return nullptr;

    std::unique_ptr<VoxteraBitmap> bitmap(new (std::nothrow) VoxteraBitmap());
    if (!bitmap) return nullptr;
    bitmap->bits = allocateZeroed(bytes);
    if (!bitmap->bits) return nullptr;
    bitmap->width = header.biWidth;
    bitmap->height = header.biHeight;
    bitmap->bitCount = header.biBitCount;
    if (ppvBits) *ppvBits = bitmap->bits.get();
    return bitmap.release();
}

// Every GDI object of this stand-in is a bitmap.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
    auto* bitmap = static_cast<VoxteraBitmap*>(h);
    if (!hdc || !bitmap) return nullptr;
    if (bitmap == hdc->selected) return bitmap;
    if (bitmap->stock ? bitmap != &hdc->stockBitmap : bitmap->selectedInto != nullptr) {
        return nullptr;  // another DC's stock bitmap, or selected elsewhere
    }
    VoxteraBitmap* previous = hdc->selected;
    previous->selectedInto = nullptr;
    if (!bitmap->stock) bitmap->selectedInto = hdc;
    hdc->selected = bitmap;
    return previous;
}

BOOL DeleteObject(HGDIOBJ ho) {
    auto* bitmap = static_cast<VoxteraBitmap*>(ho);
    if (!bitmap) return FALSE;
    if (bitmap->stock) return TRUE;  // owned by its DC
    if (bitmap->selectedInto) return FALSE;  // as on Windows: deselect first
    releaseIfBound(current.target == bitmap);
    delete bitmap;
    return TRUE;
}

BOOL DeleteDC(HDC hdc) {
    if (!hdc) return FALSE;
    releaseIfBound(current.dc == hdc);
    hdc->selected->selectedInto = nullptr;
    delete hdc;
    return TRUE;
}

int ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* ppfd) {
    if (!hdc || !ppfd) return 0;
    if (ppfd->iPixelType != PFD_TYPE_RGBA || !(ppfd->dwFlags & PFD_SUPPORT_OPENGL)) return 0;
    return kPixelFormatRgba;
}

BOOL SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR*) {
    if (!hdc || format != kPixelFormatRgba || hdc->selected->stock) return FALSE;
    if (hdc->pixelFormat != 0 && hdc->pixelFormat != format) return FALSE;
    hdc->pixelFormat = format;
    return TRUE;
}

HGLRC wglCreateContext(HDC hdc) {
    if (!hdc || hdc->pixelFormat == 0) return nullptr;
    std::unique_ptr<VoxteraRenderContext> context(new (std::nothrow) VoxteraRenderContext());
    if (!context) return nullptr;
    context->osmesa.reset(OSMesaCreateContextExt(OSMESA_RGBA, kDepthBits, 0, kAccumBits, nullptr));
    if (!context->osmesa) return nullptr;
    context->pixelFormat = hdc->pixelFormat;
    return context.release();
}

// As on Windows, a failed call leaves no context current.
BOOL wglMakeCurrent(HDC hdc, HGLRC hglrc) {
    if (!hdc && !hglrc) {
        releaseCurrent();
        return TRUE;
    }
    if (!hdc || !hglrc || hdc->pixelFormat != hglrc->pixelFormat || hdc->selected->stock) {
        releaseCurrent();
        return FALSE;
    }
    VoxteraBitmap& bitmap = *hdc->selected;
    if (bitmap.width > kMaxSurfaceSize || bitmap.height > kMaxSurfaceSize ||
        !colourBufferReady(bitmap) ||
        !OSMesaMakeCurrent(hglrc->osmesa.get(), bitmap.colour.get(), GL_UNSIGNED_BYTE,
                           bitmap.width, bitmap.height) ||
        !withinReportedLimit(bitmap)) {
        releaseCurrent();
        return FALSE;
    }
    current = CurrentBinding{hdc, hglrc, &bitmap};
    return TRUE;
}

BOOL wglDeleteContext(HGLRC hglrc) {
    if (!hglrc) return FALSE;
    releaseIfBound(current.context == hglrc);
    delete hglrc;
    return TRUE;
}

HDC wglGetCurrentDC() {
    return current.dc;
}

HGLRC wglGetCurrentContext() {
    return current.context;
}
