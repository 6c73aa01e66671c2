// A damaged PNG is refused with the file's name and what is wrong, never decoded
// into a picture that merely looks plausible.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "media/image_io.h"
#include "media/media_error.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A small opaque picture for each case to damage afresh. Values wrap as bytes: pixel 100 has green
// 300 - 256 = 44.
Bytes goodPng() {
    vmedia::RgbaImage image{16, 8, {}};
    for (int i = 0; i < 16 * 8; ++i) image.rgba.insert(image.rgba.end(), {uint8_t(i), uint8_t(3 * i), 90, 255});
    return vmedia::encodePng(image);
}

struct Chunk {
    size_t at = 0;  // its length field
    uint32_t length = 0;
};

uint32_t bigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Walks the chunks from byte 8, just past the PNG signature. Each takes 12 bytes besides its data
// (length, type and CRC, 4 each), so after the 13-byte IHDR at 8 the next chunk starts at 8 + 12 +
// 13 = 33, the offset the IDAT message names.
Chunk find(const Bytes& png, const char* type) {
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = bigEndian32(&png[at]);
        if (std::equal(type, type + 4, png.begin() + long(at) + 4)) return {at, length};
        at += 12 + length;
    }
    ADD_FAILURE() << "no " << type << " chunk";
    return {};
}

// The CRC covers the type and the data but not the length field, and is stored big-endian straight
// after the data. Recomputing it lets a damaged byte get past the chunk check to zlib.
void fixCrc(Bytes& png, const Chunk& c) {
    const uint32_t crc = uint32_t(crc32(0, &png[c.at + 4], 4 + c.length));
    for (int i = 0; i < 4; ++i) png[c.at + 8 + c.length + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
}

struct Damage {
    const char* what;
    std::function<void(Bytes&)> apply;
    const char* says;
};

TEST(DamagedPng, IsRefusedNamingTheFileAndTheFault) {
    const Damage damages[] = {
        {"IHDR CRC", [](Bytes& p) { p[find(p, "IHDR").at + 8 + 13] ^= 1; }, "the IHDR chunk at byte 8 fails its CRC"},
        {"IDAT CRC", [](Bytes& p) { const Chunk c = find(p, "IDAT"); p[c.at + 8 + c.length + 3] ^= 0x80; },
         "the IDAT chunk at byte 33 fails its CRC"},
        {"IDAT byte flipped, CRC made to match",
         [](Bytes& p) {
             const Chunk c = find(p, "IDAT");
             // A flipped bit amid the deflate data can trip zlib in different ways, so the
             // expected text stops before zlib's own words.
             p[c.at + 8 + c.length / 2] ^= 0x10;
             fixCrc(p, c);
         },
         "the image data is damaged (zlib: "},
        {"Adler-32 flipped, CRC made to match",
         [](Bytes& p) {
             const Chunk c = find(p, "IDAT");
             // The zlib stream ends with its Adler-32, so this leaves the compressed data intact
             // and only the final checksum wrong.
             p[c.at + 8 + c.length - 1] ^= 1;
             fixCrc(p, c);
         },
         "the image data is damaged (zlib: incorrect data check)"},
        {"cut inside IDAT", [](Bytes& p) { p.resize(find(p, "IDAT").at + 20); }, "the file ends inside the IDAT chunk"},
        {"IEND cut off", [](Bytes& p) { p.resize(find(p, "IEND").at); }, "the file ends before its IEND chunk"},
    };
    const std::string path = ::testing::TempDir() + "damaged.png";
    for (const Damage& d : damages) {
        Bytes png = goodPng();
        d.apply(png);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), long(png.size()));
        try {
            vmedia::loadImage(path);
            ADD_FAILURE() << d.what << ": decoded";
        } catch (const vmedia::ReadError& e) {
            EXPECT_NE(std::string(e.what()).find("cannot decode image " + path + ": " + d.says), std::string::npos)
                << d.what << ": " << e.what();
        }
    }
    // The undamaged picture loads from the same path, so the refusals above come from the damage
    // alone.
    const Bytes png = goodPng();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), long(png.size()));
    const vmedia::RgbaImage image = vmedia::loadImage(path);
    EXPECT_EQ(image.width, 16);
    // Green of pixel 5, which goodPng set to 3 * 5.
    EXPECT_EQ(image.rgba[4 * 5 + 1], 15);
    std::remove(path.c_str());
}

}  // namespace
