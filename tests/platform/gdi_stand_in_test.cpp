// The non-Windows GDI/WGL stand-in.
#include "platform/gdi_wgl.h"
#include "render/dib_section.h"
#include "render/pixel_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <thread>

// The allocation-failure case below wants calloc's null, not the address
// sanitizer's abort.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

using namespace vx;

namespace {

// Exercises the GDI and WGL calls that the offscreen rendering depends on, from making a bitmap up
// to binding a context. The cases follow the order the calls need: a bitmap section, its selection
// into a device context, a pixel format, then a rendering context. The bitmap cases build their
// sections through createSection, while the threading case goes through DibSection and
// setOffscreenPixelFormat.
struct SectionCase {
    const char* name;
    LONG width;
    LONG height;
    WORD bitCount;
};

// Width, height and bit count go into the header unchanged, so a case can ask for sizes and depths
// that must be refused. The pixels belong to the returned bitmap, and the pointer in bits ends
// with DeleteObject.
HBITMAP createSection(const SectionCase& c, void** bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = c.width;
    info.bmiHeader.biHeight = c.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = c.bitCount;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

TEST(GdiStandIn, RefusedSectionsGiveNoBitmapAndNoBits) {
    constexpr LONG kMax = std::numeric_limits<LONG>::max();
    // The overflow rows sit just past the limit: with a 32-bit LONG, kMax / 4 + 1 is 536870912
    // pixels, and at 4 bytes each that is 2^31, one more than a LONG holds. The last row has a
    // valid row size of 2^30 bytes, but 2^22 such rows make 2^52 bytes, so there the allocation
    // itself has to fail.
    const SectionCase cases[] = {
        {"zero width", 0, 4, 24},
        {"zero height", 4, 0, 24},
        {"negative width", -4, 4, 24},
        {"top-down height", 4, -4, 24},
        {"16-bit", 4, 4, 16},
        {"8-bit", 4, 4, 8},
        {"row byte count overflows a LONG", kMax / 4 + 1, 1, 32},
        {"row byte count overflows at 24 bits", kMax / 3 + 1, 1, 24},
        {"both sides at their largest", kMax, kMax, 32},
        {"cannot be allocated", 1 << 28, 1 << 22, 32},
    };
    for (const SectionCase& c : cases) {
        // Starts as a non-null address, so the null check below passes only if the refused call
        // cleared it.
        void* bits = &bits;
        HBITMAP bitmap = createSection(c, &bits);
        EXPECT_EQ(bitmap, nullptr) << c.name;
        EXPECT_EQ(bits, nullptr) << c.name;
        if (bitmap) DeleteObject(bitmap);
    }
}

TEST(GdiStandIn, RowsArePaddedToWholeWords) {
    void* bits = nullptr;
    HBITMAP bitmap = createSection({"24-bit", 5, 3, 24}, &bits);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(bits, nullptr);
    auto* bytes = static_cast<std::uint8_t*>(bits);
    const std::size_t rowBytes = 16;  // 5 * 3 rounded up to 4
    for (std::size_t i = 0; i < rowBytes * 3; ++i) EXPECT_EQ(bytes[i], 0) << i;
    // The last padding byte, index 47. Three unpadded rows of 15 bytes would end at index 44, so a
    // memory checker catches this write if the padding was not allocated.
    bytes[rowBytes * 3 - 1] = 1;
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(GdiStandIn, SelectObjectSwapsBitmapsAndRestoresTheStockOne) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = createSection({"32-bit", 4, 4, 32}, &bits);
    ASSERT_NE(bitmap, nullptr);

    // The returned handle is the bitmap the device context held before; it must be kept, as
    // selecting it again is what frees ours for deletion.
    HGDIOBJ stock = SelectObject(dc, bitmap);
    ASSERT_NE(stock, nullptr);
    EXPECT_FALSE(DeleteObject(bitmap)) << "a selected bitmap stays alive";
    EXPECT_EQ(SelectObject(dc, stock), bitmap);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteDC(dc));
}

TEST(GdiStandIn, PixelFormatNeedsABitmapAndStaysSet) {
    HDC dc = CreateCompatibleDC(nullptr);
    PIXELFORMATDESCRIPTOR descriptor{};
    descriptor.nSize = sizeof descriptor;
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL;
    descriptor.iPixelType = PFD_TYPE_RGBA;
    const int format = ChoosePixelFormat(dc, &descriptor);
    EXPECT_GT(format, 0);
    // The format number is valid here, so the refusal comes from the missing bitmap alone.
    EXPECT_FALSE(SetPixelFormat(dc, format, &descriptor)) << "no bitmap selected";
    EXPECT_EQ(wglCreateContext(dc), nullptr) << "no pixel format";

    void* bits = nullptr;
    HBITMAP bitmap = createSection({"24-bit", 4, 4, 24}, &bits);
    HGDIOBJ stock = SelectObject(dc, bitmap);
    EXPECT_TRUE(SetPixelFormat(dc, format, &descriptor));
    EXPECT_TRUE(SetPixelFormat(dc, format, &descriptor)) << "the same format again";
    // Once set, a format is fixed for the device context: repeating it succeeds, changing it does
    // not.
    EXPECT_FALSE(SetPixelFormat(dc, format + 1, &descriptor)) << "a different format";

    SelectObject(dc, stock);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST(GdiStandIn, ContextsAreCurrentPerThread) {
    DibSection surface;
    surface.create(4, 4, 24);
    ASSERT_TRUE(setOffscreenPixelFormat(surface.dc()->hdc()));
    HGLRC context = wglCreateContext(surface.dc()->hdc());
    ASSERT_TRUE(wglMakeCurrent(surface.dc()->hdc(), context));

    // Seeded with the live context, so a null afterwards must have come from the other thread. The
    // join comes before the read, so the two threads do not race on it.
    HGLRC seenElsewhere = context;
    std::thread([&] { seenElsewhere = wglGetCurrentContext(); }).join();
    EXPECT_EQ(seenElsewhere, nullptr);
    EXPECT_EQ(wglGetCurrentContext(), context);

    EXPECT_TRUE(wglDeleteContext(context));
    EXPECT_EQ(wglGetCurrentContext(), nullptr) << "deleting the current context releases it";
    EXPECT_EQ(glGetString(GL_VERSION), nullptr);
}

}  // namespace
