/*
 * Turns the bytes of a property list into a PiplInfo. parsePipl walks them once through a
 * bounds-checked Reader, keeps each property raw, and passes it to decode, which fills the
 * matching optional field for keys it knows. Truncated data, undersized properties and non-zero
 * leftovers all end in std::runtime_error, so a caller gets a complete result or none.
 */
#include "host/pipl_parse.h"

#include <algorithm>
#include <stdexcept>

namespace vhost {
namespace {

// A forward-only cursor over bytes it does not own; the vector must outlive it. Every read calls
// need() before touching data, so at_ never passes the end and left() cannot wrap below zero.
class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    size_t offset() const { return at_; }
    size_t left() const { return bytes_.size() - at_; }

    uint16_t u16(const char* what) {
        need(2, what);
        // Low byte first: 34 12 reads as 0x1234.
        uint16_t v = uint16_t(bytes_[at_] | (bytes_[at_ + 1] << 8));
        at_ += 2;
        return v;
    }
    uint32_t u32(const char* what) {
        need(4, what);
        // Each byte is widened before shifting; as a plain int, a top byte of 0x80 or more would
        // be shifted into the sign bit.
        uint32_t v = uint32_t(bytes_[at_]) | uint32_t(bytes_[at_ + 1]) << 8 | uint32_t(bytes_[at_ + 2]) << 16 |
                     uint32_t(bytes_[at_ + 3]) << 24;
        at_ += 4;
        return v;
    }
    std::vector<uint8_t> take(size_t n, const char* what) {
        need(n, what);
        std::vector<uint8_t> out(bytes_.begin() + long(at_), bytes_.begin() + long(at_ + n));
        at_ += n;
        return out;
    }
    void skip(size_t n, const char* what) {
        need(n, what);
        at_ += n;
    }

private:
    void need(size_t n, const char* what) {
        // Compares with what is left instead of adding n to at_, a sum that could wrap for a huge
        // n.
        if (n > left())
            throw std::runtime_error("PiPL ends inside " + std::string(what) + " at byte " + std::to_string(at_));
    }
    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
};

uint16_t le16(const std::vector<uint8_t>& d, size_t at) { return uint16_t(d[at] | (d[at + 1] << 8)); }
uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
    return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
}

// Must come before le16, le32 or any direct indexing, as those do no checking of their own.
void expectSize(const PiplProperty& p, size_t atLeast) {
    if (p.data.size() < atLeast)
        throw std::runtime_error("PiPL property " + p.key + " holds " + std::to_string(p.data.size()) +
                                 " bytes, expected " + std::to_string(atLeast));
}

// One length byte, then the characters.
std::string pascalString(const PiplProperty& p) {
    expectSize(p, 1);
    size_t n = p.data[0];
    // The length byte counts too: a length of 5 needs at least 6 bytes. Bytes after the string are
    // ignored.
    if (n + 1 > p.data.size())
        throw std::runtime_error("PiPL string " + p.key + " is longer than its property");
    return std::string(p.data.begin() + 1, p.data.begin() + 1 + long(n));
}

// Without a terminator find returns npos and the whole property is taken; an empty property gives
// an empty string.
std::string zeroTerminated(const PiplProperty& p) {
    std::string s(p.data.begin(), p.data.end());
    return s.substr(0, s.find('\0'));
}

// The major number comes first: 02 00 01 00 is version 2.1.
PiplVersion versionPair(const PiplProperty& p) {
    expectSize(p, 4);
    return {le16(p.data, 0), le16(p.data, 2)};
}

uint32_t word(const PiplProperty& p) {
    expectSize(p, 4);
    return le32(p.data, 0);
}

// Properties of other vendors and unknown keys are passed over here but still end up in
// info.properties. If a key occurs twice, the later one overwrites the field.
void decode(PiplInfo& info, const PiplProperty& p) {
    if (p.vendor != "8BIM") return;
    const std::string& k = p.key;
    if (k == "kind") info.kind = fourCharCode(word(p));
    else if (k == "name") info.name = pascalString(p);
    else if (k == "catg") info.category = pascalString(p);
    else if (k == "eMNA") info.matchName = pascalString(p);
    else if (k == "wx86") info.entryPoint = zeroTerminated(p);
    else if (k == "ePVR") info.piplVersion = versionPair(p);
    else if (k == "eSVR") info.apiVersion = versionPair(p);
    else if (k == "eVER") info.version = word(p);
    else if (k == "eGLO") info.outFlags = word(p);
    else if (k == "eGL2") info.outFlags2 = word(p);
    else if (k == "aeFL") info.reservedInfo = word(p);
    else if (k == "eINF") {
        expectSize(p, 2);
        info.infoFlags = le16(p.data, 0);
    }
}

}  // namespace

std::string fourCharCode(uint32_t w) {
    std::string s;
    // Takes the highest byte first: 0x6B696E64 gives "kind", though the file stores those bytes as
    // "dnik".
    for (int shift = 24; shift >= 0; shift -= 8) s += char((w >> shift) & 0xFF);
    return s;
}

PiplInfo parsePipl(const std::vector<uint8_t>& bytes) {
    Reader in(bytes);
    PiplInfo info;
    uint16_t first = in.u16("the header");
    if (first != 1) throw std::runtime_error("PiPL header word is " + std::to_string(first) + ", not 1");
    info.listVersion = in.u32("the header");
    uint32_t count = in.u32("the header");
    // Nothing is allocated from count, so an overstated one simply runs into the end of the data
    // and throws there.
    for (uint32_t i = 0; i < count; ++i) {
        PiplProperty p;
        p.vendor = fourCharCode(in.u32("a property header"));
        p.key = fourCharCode(in.u32("a property header"));
        p.id = in.u32("a property header");
        uint32_t length = in.u32("a property header");
        // Checked ahead of take() so that the error can name the property and both sizes.
        if (length > in.left())
            throw std::runtime_error("PiPL property " + p.key + " claims " + std::to_string(length) +
                                     " bytes, only " + std::to_string(in.left()) + " follow");
        p.data = in.take(length, "property data");
        // Length 5 needs 3 bytes of padding; length 8 gives (4 - 0) % 4 = 0, which is why the
        // outer remainder is there.
        size_t pad = (4 - length % 4) % 4;
        // The last property's padding may be cut off by a resource that ends at its data.
        in.skip(std::min(pad, in.left()), "property padding");
        decode(info, p);
        // Moved only after decode has read it.
        info.properties.push_back(std::move(p));
    }
    // Zero bytes after the last property are accepted as filler; anything else means the count and
    // the data disagree.
    std::vector<uint8_t> rest = in.take(in.left(), "the end");
    if (std::any_of(rest.begin(), rest.end(), [](uint8_t b) { return b != 0; }))
        throw std::runtime_error("PiPL has " + std::to_string(rest.size()) + " bytes after its " +
                                 std::to_string(count) + " properties");
    return info;
}

std::string hexString(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        // High half first, so 0x4F becomes "4f".
        s += digits[b >> 4];
        s += digits[b & 0xF];
    }
    return s;
}

}  // namespace vhost
