/*
 * Walks a PNG's chunks from the signature to IEND and gives the first thing that does not hold as
 * text. Each chunk is measured against the bytes left, then its CRC is checked, and only then does
 * IDAT data go to the one zlib stream that lives across chunks. The inflated pixels are thrown
 * away, since only whether the stream decodes and ends matters.
 */
#include "media/png_check.h"

#include <zlib.h>

#include <vector>

#include "media/png/png_file.h"

namespace vmedia {

namespace {

uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Inflates the concatenated IDAT data into a small scratch buffer; inflate itself
// checks the stream's Adler-32 at its end.
class ImageDataCheck {
public:
    ImageDataCheck() { ok_ = inflateInit(&stream_) == Z_OK; }
    ~ImageDataCheck() {
        if (ok_) inflateEnd(&stream_);
    }
    // A copy would share zlib's internal state and end it a second time.
    ImageDataCheck(const ImageDataCheck&) = delete;
    ImageDataCheck& operator=(const ImageDataCheck&) = delete;

    // "" while the stream is sound so far.
    std::string feed(const uint8_t* data, uint32_t size) {
        if (!ok_) return "zlib cannot start";
        // An empty IDAT chunk after the stream's end carries no bytes, so it passes.
        if (ended_) return size == 0 ? "" : "image data goes on after its zlib stream ends";
        stream_.next_in = const_cast<Bytef*>(data);
        stream_.avail_in = size;
        while (stream_.avail_in > 0 && !ended_) {
            stream_.next_out = scratch_;
            stream_.avail_out = sizeof scratch_;
            const int result = inflate(&stream_, Z_NO_FLUSH);
            if (result == Z_STREAM_END) {
                ended_ = true;
            } else if (result != Z_OK && result != Z_BUF_ERROR) {
                return std::string("the image data is damaged (zlib: ") + (stream_.msg ? stream_.msg : "error") + ")";
            }
        }
        if (ended_ && stream_.avail_in > 0) return "image data goes on after its zlib stream ends";
        return "";
    }
    bool ended() const { return ended_; }

private:
    // Zeroed so that inflateInit finds null allocator hooks and uses zlib's own allocator.
    z_stream stream_{};
    uint8_t scratch_[16384];
    bool ok_ = false;
    bool ended_ = false;
};

}  // namespace

std::string pngDamage(const uint8_t* bytes, size_t size) {
    if (!looksLikePng(bytes, size)) return "not a PNG";
    ImageDataCheck imageData;
    bool sawImageData = false;
    size_t at = 8;  // after the signature
    while (at < size) {
        const std::string where = " chunk at byte " + std::to_string(at);
        // The smallest chunk is 12 bytes: length, type and CRC of 4 each. This also keeps the
        // subtraction in the next size check from wrapping.
        if (size - at < 12) return "the file ends inside the" + where;
        const uint32_t length = bigEndian32(bytes + at);
        const uint8_t* type = bytes + at + 4;
        const std::string name(reinterpret_cast<const char*>(type), 4);
        if (length > size - at - 12) return "the file ends inside the " + name + where;
        const uint32_t stored = bigEndian32(type + 4 + length);
        // The CRC covers the type and the data but not the length, hence 4 + length bytes from
        // `type`.
        if (uint32_t(crc32(0, type, 4 + length)) != stored) return "the " + name + where + " fails its CRC";
        if (name == "IDAT") {
            sawImageData = true;
            const std::string problem = imageData.feed(type + 4, length);
            if (!problem.empty()) return problem;
        }
        // An IHDR at byte 8 with 13 bytes of data puts the next chunk at 8 + 12 + 13 = 33.
        at += 12 + size_t(length);
        if (name == "IEND") {
            if (!sawImageData) return "no image data (IDAT) before IEND";
            if (!imageData.ended()) return "the image data's zlib stream ends early";
            return "";
        }
    }
    return "the file ends before its IEND chunk";
}

}  // namespace vmedia
