#include "render/dib_section.h"

#include <cstring>
#include <limits>

namespace vx {

DeviceContext::~DeviceContext() {
    if (handle) DeleteDC(handle);
}

void DeviceContext::attach(HDC hdc) {
    if (handle && handle != hdc) DeleteDC(handle);
    handle = hdc;
}

DibSection::~DibSection() {
    destroy();
}

namespace {

// Width rounded up to a multiple of 4, so every 24-bit row is whole 32-bit words.
// Computed in 64 bits, as width * 8 overflows 32 bits for large widths; a result
// that does not fit gives 0, for which no bitmap is created.
std::int32_t roundedRowPixels(std::int32_t width) {
    std::int64_t rounded = ((static_cast<std::int64_t>(width) * 8 + 31) & ~std::int64_t{31}) / 8;
    return rounded > std::numeric_limits<std::int32_t>::max() ? 0 : static_cast<std::int32_t>(rounded);
}

}  // namespace

void DibSection::create(std::int32_t newWidth, std::int32_t newHeight, std::int32_t newBitsPerPixel) {
    destroy();
    width = newWidth;
    height = newHeight;

    std::memset(&bitmapInfo, 0, sizeof bitmapInfo);
    bitmapInfo.biSize = sizeof(BITMAPINFOHEADER);
    bitmapInfo.biWidth = roundedRowPixels(newWidth);
    bitmapInfo.biHeight = newHeight;
    bitmapInfo.biPlanes = 1;
    bitmapInfo.biBitCount = static_cast<WORD>(newBitsPerPixel);
    bitmapInfo.biCompression = BI_RGB;

    rowPixels = bitmapInfo.biWidth;
    bitsPerPixel = newBitsPerPixel;

    deviceContext = std::make_unique<DeviceContext>();
    deviceContext->attach(CreateCompatibleDC(nullptr));

    BITMAPINFO info{};
    info.bmiHeader = bitmapInfo;
    bitmap = CreateDIBSection(deviceContext->hdc(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap) {
        previousBitmap = SelectObject(deviceContext->hdc(), bitmap);
    } else {
        bits = nullptr;
    }
}

void DibSection::destroy() {
    if (previousBitmap && deviceContext) SelectObject(deviceContext->hdc(), previousBitmap);
    if (bitmap) DeleteObject(bitmap);
    deviceContext.reset();

    bitmap = nullptr;
    previousBitmap = nullptr;
    bits = nullptr;
    width = 0;
    height = 0;
    rowPixels = 0;
    std::memset(&bitmapInfo, 0, sizeof bitmapInfo);
    bitsPerPixel = 0;
}

}  // namespace vx
