/*
 * Checks the parser that turns the bytes of a PiPL resource into named fields. One resource is
 * written out by hand to pin the layout, a second is built by the small writers below to cover
 * more properties. Damaged copies of the first must be refused with an exception. The writers
 * append to one buffer, so the header has to go in first and its count has to match the properties
 * that follow.
 */
#include "host/pipl_parse.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Bytes = std::vector<uint8_t>;

// Lowest byte first: 0x00100001 is stored as 01 00 10 00.
void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
// A four-character code as a little-endian word: "kind" lands in the bytes as "dnik".
void putCode(Bytes& b, const char* code) {
    put32(b, uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
                 uint32_t(uint8_t(code[2])) << 8 | uint8_t(code[3]));
}
// Appends vendor, key, a zero word, the length and the data. The length leaves out the padding:
// "QM" as a Pascal string is stored with length 3 and takes 4 bytes.
void property(Bytes& b, const char* key, const Bytes& data) {
    putCode(b, "8BIM");
    putCode(b, key);
    put32(b, 0);
    put32(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    while (b.size() % 4 != 2) b.push_back(0);  // the header's 2-byte word keeps data at 4n + 2
}
// The length goes into a single byte, so the text may have at most 255 characters.
Bytes pascal(const std::string& s) {
    Bytes d(1, uint8_t(s.size()));
    for (char c : s) d.push_back(uint8_t(c));
    return d;
}

// Written out byte by byte so the layout itself is under test.
const Bytes kFixture = {
    0x01, 0x00,                                      // header word 1
    0x00, 0x00, 0x00, 0x00,                          // list version 0
    0x04, 0x00, 0x00, 0x00,                          // 4 properties
    'M', 'I', 'B', '8', 'd', 'n', 'i', 'k', 0, 0, 0, 0, 4, 0, 0, 0, 'T', 'K', 'F', 'e',
    'M', 'I', 'B', '8', 'g', 't', 'a', 'c', 0, 0, 0, 0, 3, 0, 0, 0, 2, 'Q', 'M', 0,  // padded to 4
    'M', 'I', 'B', '8', 'R', 'V', 'P', 'e', 0, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0,
    'M', 'I', 'B', '8', 'R', 'E', 'V', 'e', 0, 0, 0, 0, 4, 0, 0, 0, 0x01, 0x00, 0x10, 0x00,
};

TEST(PiplParse, ReadsTheHandWrittenFixture) {
    vhost::PiplInfo info = vhost::parsePipl(kFixture);
    ASSERT_EQ(info.properties.size(), 4u);
    EXPECT_EQ(info.properties[0].vendor, "8BIM");
    EXPECT_EQ(info.properties[0].key, "kind");
    EXPECT_EQ(info.kind, "eFKT");
    EXPECT_EQ(info.category, "QM");
    ASSERT_TRUE(info.piplVersion);
    EXPECT_EQ(info.piplVersion->text(), "2.0");
    EXPECT_EQ(info.version, 0x00100001u);
    // A property that is absent leaves its field empty, which differs from one present with value
    // 0.
    EXPECT_FALSE(info.name);
    EXPECT_FALSE(info.outFlags);
}

TEST(PiplParse, DecodesEveryPropertyTheEffectCarries) {
    Bytes b{1, 0};
    put32(b, 0);
    // Must equal the number of property() calls below, as a wrong count is refused.
    put32(b, 9);
    property(b, "name", pascal("Voxtera"));
    property(b, "catg", pascal("Quellmark Media"));
    property(b, "wx86", Bytes{'m', 'a', 'i', 'n', 0, 0, 0, 0});
    property(b, "eSVR", Bytes{12, 0, 10, 0});
    property(b, "eINF", Bytes{0, 0});
    property(b, "eGLO", Bytes{0x02, 0x00, 0x08, 0x04});
    property(b, "eGL2", Bytes{7, 0, 0, 0});
    property(b, "eMNA", pascal("QLMK Voxtera"));
    property(b, "aeFL", Bytes{0, 0, 0, 0});
    vhost::PiplInfo info = vhost::parsePipl(b);
    EXPECT_EQ(info.name, "Voxtera");
    EXPECT_EQ(info.category, "Quellmark Media");
    EXPECT_EQ(info.entryPoint, "main");
    // The low 16-bit half is the major number and the high half the minor: 12, 0, 10, 0 reads as
    // 12.10.
    EXPECT_EQ(info.apiVersion->text(), "12.10");
    EXPECT_EQ(info.infoFlags, 0);
    EXPECT_EQ(info.outFlags, 0x04080002u);
    EXPECT_EQ(info.outFlags2, 7u);
    EXPECT_EQ(info.matchName, "QLMK Voxtera");
    EXPECT_EQ(info.reservedInfo, 0u);
}

TEST(PiplParse, RefusesDamagedBytes) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    Bytes wrongWord = kFixture;
    wrongWord[0] = 2;
    Bytes tooMany = kFixture;
    // Byte 6 is the low byte of the count, after the 2-byte word and the 4-byte list version.
    tooMany[6] = 5;
    Bytes tooFew = kFixture;
    tooFew[6] = 3;
    Bytes longLength = kFixture;
    // The properties start at byte 10, and the length comes 12 bytes into the first one.
    longLength[22] = 200;  // first property's data length
    Bytes longString = kFixture;
    // The first property takes 20 bytes, so the second starts at 30 and its data at 46. The
    // property's own length stays valid; only the string inside it is too long.
    longString[46] = 9;  // "catg" string length beyond its 3 bytes
    const Case cases[] = {
        {"empty", {}},
        {"header cut", Bytes(kFixture.begin(), kFixture.begin() + 7)},
        {"header word not 1", wrongWord},
        {"count beyond the properties", tooMany},
        {"bytes after the counted properties", tooFew},
        {"data length past the end", longLength},
        {"string longer than its property", longString},
        {"last property cut", Bytes(kFixture.begin(), kFixture.end() - 2)},
    };
    for (const Case& c : cases) EXPECT_THROW(vhost::parsePipl(c.bytes), std::runtime_error) << c.what;
}

TEST(PiplParse, HexStringIsLowercaseTwoDigitsPerByte) {
    EXPECT_EQ(vhost::hexString(Bytes{0x01, 0x00, 0xab, 0xff}), "0100abff");
    EXPECT_EQ(vhost::hexString(Bytes{}), "");
}

}  // namespace
