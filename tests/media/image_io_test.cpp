/*
 * Pins the arithmetic between the straight RGBA of image files and the premultiplied pixels of a
 * host layer, then the way to disk and back. One-pixel pictures go through the conversions and are
 * compared with values worked out by hand, and one test runs over every pair of value and alpha.
 * The last two tests use a scratch folder: one encodes, writes and loads a PNG, the other checks
 * that a failed load names the path and the reason.
 */
#include "media/image_io.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include "media/atomic_file.h"
#include "media/media_error.h"

namespace {

vmedia::RgbaImage oneStraightPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return {1, 1, {r, g, b, a}}; }

vhost::Image onePremultipliedPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    vhost::Image img(1, 1);
    img.pixels[0] = PF_Pixel{a, r, g, b};
    return img;
}

TEST(ImageIo, PremultiplyRoundsToNearest) {
    struct Case {
        uint8_t c, a, expected;
    };
    const Case cases[] = {
        {255, 255, 255}, {0, 255, 0},   {255, 128, 128}, {1, 128, 1},  // 0.502
        {1, 127, 0},                                                   // 0.498
        {255, 0, 0},     {100, 51, 20}, {3, 85, 1},      {200, 1, 1},  // 0.784
    };
    // Red carries the case; green and blue hold the extremes, since 0 must stay 0 and 255 must
    // become the alpha itself.
    for (const Case& c : cases) {
        PF_Pixel p = vmedia::premultiply(oneStraightPixel(c.c, 0, 255, c.a)).pixels[0];
        EXPECT_EQ(p.red, c.expected) << int(c.c) << " at alpha " << int(c.a);
        EXPECT_EQ(p.green, 0);
        EXPECT_EQ(p.blue, c.a);
        EXPECT_EQ(p.alpha, c.a);
    }
}

TEST(ImageIo, UnpremultiplyRoundsAndClamps) {
    struct Case {
        uint8_t p, a, expected;
    };
    // The result is p * 255 / a: 64 at alpha 128 is 16320 / 128 = 127.5, and 200 at alpha 100 is
    // 510, cut to 255.
    const Case cases[] = {
        {64, 128, 128},   // 127.5 rounds up
        {1, 255, 1},
        {100, 200, 128},  // 127.5
        {200, 100, 255},  // colour above alpha (the additive look) clamps
        {255, 1, 255},
        {0, 77, 0},
    };
    for (const Case& c : cases) {
        vmedia::RgbaImage s = vmedia::unpremultiply(onePremultipliedPixel(c.p, c.p, c.p, c.a));
        EXPECT_EQ(s.rgba[0], c.expected) << int(c.p) << " at alpha " << int(c.a);
        EXPECT_EQ(s.rgba[3], c.a);
    }
    // With alpha 0 there is nothing to divide by, so colour left under it comes back as 0.
    vmedia::RgbaImage clear = vmedia::unpremultiply(onePremultipliedPixel(90, 10, 0, 0));
    EXPECT_EQ(clear.rgba, (std::vector<uint8_t>{0, 0, 0, 0}));
}

// A straight file value becomes a layer byte; reading that byte back and storing
// it again gives the same layer byte, for every value and alpha.
TEST(ImageIo, RoundTripIsStableForEveryValueAndAlpha) {
    // back need not equal in: at alpha 1, value 200 is stored as 1, which reads back as 255 and is
    // again stored as 1. Only the layer byte has to hold; at alpha 255 nothing is lost, so there
    // the value itself must return.
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c) {
            vmedia::RgbaImage in = oneStraightPixel(uint8_t(c), uint8_t(c), uint8_t(c), uint8_t(a));
            vhost::Image layer = vmedia::premultiply(in);
            vmedia::RgbaImage back = vmedia::unpremultiply(layer);
            vhost::Image again = vmedia::premultiply(back);
            ASSERT_EQ(again.pixels[0].red, layer.pixels[0].red) << c << " at alpha " << a;
            if (a == 255) {
                ASSERT_EQ(back.rgba[0], c);
            }
        }
}

TEST(ImageIo, PremultipliedBytesAreWrittenUnchanged) {
    vmedia::RgbaImage out = vmedia::premultipliedBytes(onePremultipliedPixel(200, 10, 20, 100));
    EXPECT_EQ(out.rgba, (std::vector<uint8_t>{200, 10, 20, 100}));
}

TEST(ImageIo, FlattenAddsTheBackgroundBehindAndClamps) {
    struct Case {
        PF_Pixel p;
        vmedia::Rgb bg;
        std::vector<uint8_t> expected;
    };
    // Each channel is p + bg * (255 - a) / 255, rounded. In the last case blue is 128 * 155 / 255
    // = 77.8, giving 78, and red is 200 + 155 = 355, cut to 255.
    const Case cases[] = {
        {{0, 0, 0, 0}, {10, 20, 30}, {10, 20, 30, 255}},
        {{255, 40, 50, 60}, {255, 255, 255}, {40, 50, 60, 255}},
        {{128, 100, 0, 0}, {255, 255, 255}, {227, 127, 127, 255}},  // 100 + 127
        {{100, 200, 0, 0}, {255, 0, 128}, {255, 0, 78, 255}},       // 200 + 155 clamps
    };
    for (const Case& c : cases) {
        vhost::Image img(1, 1);
        img.pixels[0] = c.p;
        EXPECT_EQ(vmedia::flattenOver(img, c.bg).rgba, c.expected);
    }
}

struct TempDir {
    std::string path;
    TempDir() {
        char pattern[] = "/tmp/voxtera-cli-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

TEST(ImageIo, PngSurvivesEncodeWriteAndLoad) {
    TempDir dir;
    vmedia::RgbaImage img{3, 2, {}};
    // The bytes run from 0 to 230, so the alphas differ too, and a colour changed by its alpha on
    // the way would show.
    for (int i = 0; i < 3 * 2 * 4; ++i) img.rgba.push_back(uint8_t(i * 10));
    const std::string file = dir.path + "/tiny.png";
    vmedia::writeFileAtomically(file, vmedia::encodePng(img));
    vmedia::RgbaImage back = vmedia::loadImage(file);
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.rgba, img.rgba);
}

TEST(ImageIo, LoadRefusesMissingAndUndecodableFiles) {
    TempDir dir;
    const std::string junk = dir.path + "/junk.png";
    std::ofstream(junk) << "not a picture";
    struct Case {
        std::string path, mustSay;
    };
    const Case cases[] = {{dir.path + "/none.png", "cannot open image"}, {junk, "cannot decode image"}};
    for (const Case& c : cases) {
        try {
            vmedia::loadImage(c.path);
            ADD_FAILURE() << c.path;
        } catch (const vmedia::ReadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mustSay), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
        }
    }
}

}  // namespace
