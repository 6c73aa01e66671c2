// A large frame's rows are filtered piece by piece inside the threads that
// deflate them: the file must be the very bytes of filtering the whole frame
// first and deflating each band in one call, at every level.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "media/image_io.h"
#include "media/png/png_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The IDAT chunks' bytes, one after the other.
Bytes zlibStreamOf(const Bytes& png) {
    Bytes stream;
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = bigEndian32(&png[at]);
        if (std::equal(&png[at + 4], &png[at + 8], "IDAT"))
            stream.insert(stream.end(), png.begin() + long(at + 8), png.begin() + long(at + 8 + length));
        at += 12 + length;
    }
    return stream;
}

// Every row after the first as its difference from the row above, each after its filter byte.
Bytes filteredUp(const Bytes& rgba, int width, int height) {
    const size_t stride = size_t(width) * 4;
    Bytes out;
    for (int y = 0; y < height; ++y) {
        out.push_back(y == 0 ? 0 : 2);
        for (size_t i = 0; i < stride; ++i) {
            const uint8_t above = y == 0 ? 0 : rgba[(size_t(y) - 1) * stride + i];
            out.push_back(uint8_t(rgba[size_t(y) * stride + i] - above));
        }
    }
    return out;
}

// One zlib stream of bands of 1 MB, each deflated in one call and ended by a sync flush.
Bytes bandsInOneCallEach(const Bytes& data, int level) {
    const size_t band = size_t(1) << 20;
    Bytes out = {0x78, 0x01};
    uLong adler = 1;
    for (size_t at = 0; at < data.size(); at += band) {
        const size_t length = std::min(band, data.size() - at);
        const bool last = at + length == data.size();
        z_stream z{};
        EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
        Bytes packed(deflateBound(&z, uLong(length)) + 16);
        z.next_in = const_cast<uint8_t*>(data.data() + at);
        z.avail_in = uInt(length);
        z.next_out = packed.data();
        z.avail_out = uInt(packed.size());
        EXPECT_EQ(deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH), last ? Z_STREAM_END : Z_OK);
        out.insert(out.end(), packed.begin(), packed.begin() + long(z.total_out));
        deflateEnd(&z);
        adler = adler32_combine(adler, adler32(1, data.data() + at, uInt(length)), z_off_t(length));
    }
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(adler >> shift));
    return out;
}

// A rendered frame's kinds of area: empty, thin lines across it, flat colour, noise.
Bytes frame(int width, int height) {
    Bytes rgba(size_t(width) * size_t(height) * 4, 0);
    uint32_t seed = 11;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            if (y % 37 == 0 || x % 53 == 0) {
                p[0] = 200, p[1] = 180, p[2] = uint8_t(x), p[3] = 255;
            } else if (y > height / 2 && x < width / 3) {
                p[0] = 30, p[1] = 60, p[2] = 90, p[3] = 128;
            } else if (y > height / 2 && x > width * 2 / 3) {
                for (int c = 0; c < 4; ++c) p[c] = uint8_t(seed >> (8 * c));
            }
        }
    }
    return rgba;
}

TEST(PngBands, FilteringInsideTheBandsGivesTheBytesOfFilteringFirst) {
    struct Case {
        int width, height;
        std::vector<int> levels;
    } cases[] = {
        {1920, 1080, {1}},             // the default, a row ending inside most bands
        {801, 700, {0, 1, 3, 6, 9}},   // just over two bands, an odd width
        {517, 1500, {0, 1, 4}},        // many rows a band
    };
    for (const Case& c : cases) {
        const Bytes rgba = frame(c.width, c.height);
        const Bytes filtered = filteredUp(rgba, c.width, c.height);
        ASSERT_GE(filtered.size(), size_t(2) << 20) << "too small for bands";
        for (int level : c.levels) {
            SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " level " + std::to_string(level));
            const Bytes png = vmedia::encodePng(rgba.data(), c.width, c.height, level);
            EXPECT_EQ(zlibStreamOf(png), bandsInOneCallEach(filtered, level));
        }
    }
}

// A host's frame with every alpha, colour under it and (as a plug-in may leave) over it.
vhost::Image hostFrame(int width, int height) {
    vhost::Image image(width, height);
    uint32_t seed = 5;
    for (PF_Pixel& p : image.pixels) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        const uint8_t a = (seed >> 24) % 4 == 0 ? 0 : (seed >> 24) % 4 == 1 ? 255 : uint8_t(seed >> 16);
        p = PF_Pixel{a, uint8_t(seed % (a + 1u)), uint8_t((seed >> 8) % (a + 1u)), uint8_t(seed >> 4)};
    }
    return image;
}

TEST(PngBands, AFrameWrittenAsItIsDeflatedIsTheFileOfItsConvertedPixels) {
    struct Form {
        const char* name;
        vmedia::PixelForm form;
    } forms[] = {{"straight", vmedia::PixelForm::Straight},
                 {"premultiplied", vmedia::PixelForm::Premultiplied},
                 {"over a colour", vmedia::PixelForm::OverBackground}};
    const vmedia::Rgb background{250, 7, 128};
    for (const auto& [width, height] : {std::pair{64, 40}, std::pair{1203, 700}}) {
        const vhost::Image frame = hostFrame(width, height);
        for (const Form& f : forms) {
            for (int level : {0, 1, 6}) {
                SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + " " + f.name + " level " +
                             std::to_string(level));
                EXPECT_EQ(vmedia::encodeFramePng(frame, f.form, background, level),
                          vmedia::encodePng(vmedia::filePixels(frame, f.form, background), level));
            }
        }
    }
}

}  // namespace
