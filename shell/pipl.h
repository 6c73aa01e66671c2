// The plug-in property list the host finds the effect by. Its bytes are built
// at compile time from the one table below; the library carries them (section
// "pipl" on Linux, resource 16000 of type "PIPL" on Windows, via pipl_dump).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "shell/effect_info.h"

namespace vx {

namespace pipl {

constexpr std::size_t kMaxData = 32;

struct Property {
    char key[4];  // as written, e.g. "kind"; stored reversed (little-endian)
    uint32_t length;  // data length before padding
    uint8_t data[kMaxData];
};

constexpr uint32_t fourCC(const char* code) {
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
           uint32_t(uint8_t(code[3]));
}

constexpr Property withKey(const char* key) {
    Property p{};
    for (int i = 0; i < 4; ++i) p.key[i] = key[i];
    return p;
}

constexpr void putLong(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}
constexpr void putShort(uint8_t* at, uint16_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

// A four-character code, stored like the keys as a little-endian 32-bit value.
constexpr Property codeProperty(const char* key, const char* code) {
    Property p = withKey(key);
    putLong(p.data, fourCC(code));
    p.length = 4;
    return p;
}
constexpr Property longProperty(const char* key, uint32_t value) {
    Property p = withKey(key);
    putLong(p.data, value);
    p.length = 4;
    return p;
}
constexpr Property shortProperty(const char* key, uint16_t value) {
    Property p = withKey(key);
    putShort(p.data, value);
    p.length = 2;
    return p;
}
constexpr Property twoShortsProperty(const char* key, uint16_t first, uint16_t second) {
    Property p = withKey(key);
    putShort(p.data, first);
    putShort(p.data + 2, second);
    p.length = 4;
    return p;
}
// One length byte, then the characters, no terminator.
constexpr Property pascalStringProperty(const char* key, const char* text) {
    Property p = withKey(key);
    uint32_t n = 0;
    while (text[n]) {
        p.data[1 + n] = uint8_t(text[n]);
        ++n;
    }
    p.data[0] = uint8_t(n);
    p.length = n + 1;
    return p;
}
// Zero-terminated; the length counts the padding as well.
constexpr Property cStringProperty(const char* key, const char* text) {
    Property p = withKey(key);
    uint32_t n = 0;
    while (text[n]) {
        p.data[n] = uint8_t(text[n]);
        ++n;
    }
    p.length = (n + 1 + 3) / 4 * 4;
    return p;
}

constexpr Property kProperties[] = {
    codeProperty("kind", "eFKT"),
    pascalStringProperty("name", kEffectName),
    pascalStringProperty("catg", kEffectCategory),
    cStringProperty("wx86", kEntryPointName),
    twoShortsProperty("ePVR", 2, 0),
    twoShortsProperty("eSVR", 12, 10),
    longProperty("eVER", kEffectVersion),
    shortProperty("eINF", 0),
    longProperty("eGLO", uint32_t(kGlobalOutFlags)),
    longProperty("eGL2", uint32_t(kGlobalOutFlags2)),
    pascalStringProperty("eMNA", kEffectMatchName),
    longProperty("aeFL", 0),
};
constexpr uint32_t kPropertyCount = sizeof(kProperties) / sizeof(kProperties[0]);
static_assert(kPropertyCount == 12, "twelve properties");

constexpr std::size_t padded(std::size_t n) { return (n + 3) / 4 * 4; }

constexpr std::size_t kHeaderSize = 2 + 4 + 4;
constexpr std::size_t kPropertyHeaderSize = 4 * 4;

constexpr std::size_t totalSize() {
    std::size_t size = kHeaderSize;
    for (const Property& p : kProperties) size += kPropertyHeaderSize + padded(p.length);
    return size;
}
constexpr std::size_t kSize = totalSize();

constexpr bool dataFits() {
    for (const Property& p : kProperties)
        if (padded(p.length) > kMaxData) return false;
    return true;
}
static_assert(dataFits(), "property data fits its buffer");

using Bytes = std::array<uint8_t, kSize>;

constexpr Bytes build() {
    Bytes out{};
    std::size_t at = 0;
    putShort(&out[at], 1);
    at += 2;
    putLong(&out[at], 0);  // property-list version
    at += 4;
    putLong(&out[at], kPropertyCount);
    at += 4;
    for (const Property& p : kProperties) {
        putLong(&out[at], fourCC("8BIM"));
        putLong(&out[at + 4], fourCC(p.key));
        putLong(&out[at + 8], 0);  // property ID
        putLong(&out[at + 12], p.length);
        at += kPropertyHeaderSize;
        for (std::size_t i = 0; i < padded(p.length); ++i) out[at + i] = p.data[i];
        at += padded(p.length);
    }
    return out;
}

constexpr Bytes kBytes = build();

}  // namespace pipl

}  // namespace vx
