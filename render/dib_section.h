// The offscreen surface one render draws into: a DIB section selected into a
// memory device context, ready for an OpenGL pixel format.
#pragma once

#include "platform/gdi_wgl.h"

#include <cstdint>
#include <memory>

namespace vx {

// Owns a memory device context and deletes it (DeleteDC) when destroyed.
class DeviceContext {
public:
    DeviceContext() = default;
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // Takes ownership of hdc; a context held before is deleted.
    void attach(HDC hdc);
    HDC hdc() const { return handle; }

private:
    HDC handle = nullptr;
};

class DibSection {
public:
    DibSection() = default;
    virtual ~DibSection();
    DibSection(const DibSection&) = delete;
    DibSection& operator=(const DibSection&) = delete;

    // Rows are rounded up to a multiple of 4 pixels (rowPixels); a failed
    // bitmap leaves bitmap and bits null and nothing selected.
    void create(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel);
    // Null before create and after destroy.
    DeviceContext* dc() const { return deviceContext.get(); }
    // Safe on an empty surface and when repeated.
    void destroy();

    HBITMAP bitmap = nullptr;
    HGDIOBJ previousBitmap = nullptr;
    void* bits = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::unique_ptr<DeviceContext> deviceContext;
    std::int32_t rowPixels = 0;
    BITMAPINFOHEADER bitmapInfo{};
    std::int32_t bitsPerPixel = 0;
};

}  // namespace vx
