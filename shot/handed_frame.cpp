/*
 * Stores a frame's RGBA bytes uncompressed behind a 24-byte checksummed header and reads them
 * back. Writing goes to a temporary name that is renamed once the file has closed without error,
 * so a reader opening the final name does not meet a half-written frame. Reading tells a file of
 * another kind, which falls through to the ordinary image loader, from a damaged handed frame,
 * which throws.
 */
#include "shot/handed_frame.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "media/atomic_file.h"
#include "media/media_error.h"
#include "media/png/deflate_backend.h"
#include "media/regular_file.h"

namespace vshot {

namespace {

constexpr char kMagic[8] = {'V', 'X', 'F', 'R', 'A', 'M', 'E', '1'};
constexpr size_t kHeaderBytes = 24;  // magic, width, height, CRC-32 of the pixels, CRC-32 of what comes before
// Bounds the sides read from a file, and so the pixel buffer allocated for them.
constexpr uint32_t kMostSide = 1u << 16;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileOwner = std::unique_ptr<std::FILE, FileCloser>;

// Fixes the byte order whatever the machine's: 1920 (0x780) is stored as 80 07 00 00.
void putLittleEndian(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

// Each byte is widened before its shift; as a promoted int, a top byte of 128 or more would be
// shifted into the sign bit.
uint32_t littleEndian(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

std::string systemReason() { return std::strerror(errno); }

}  // namespace

void writeHandedFrame(const std::string& path, const vmedia::RgbaImage& frame) {
    // Widened before multiplying, so large sides do not overflow int.
    const size_t bytes = size_t(frame.width) * size_t(frame.height) * 4;
    if (frame.width <= 0 || frame.height <= 0 || frame.rgba.size() != bytes)
        throw vmedia::WriteError("cannot write " + path + ": a frame of " + std::to_string(frame.width) + " x " +
                                 std::to_string(frame.height) + " with " + std::to_string(frame.rgba.size()) + " bytes");
    uint8_t header[kHeaderBytes];
    std::memcpy(header, kMagic, sizeof kMagic);
    putLittleEndian(header + 8, uint32_t(frame.width));
    putLittleEndian(header + 12, uint32_t(frame.height));
    putLittleEndian(header + 16, vmedia::pngCrc32(frame.rgba.data(), bytes));
    // Must come last: it covers the 20 bytes before it, the pixel checksum included.
    putLittleEndian(header + 20, vmedia::pngCrc32(header, 20));

    const std::string temp = vmedia::temporaryPathFor(path);
    std::remove(temp.c_str());  // left over by an earlier process of the same id
    FileOwner file(std::fopen(temp.c_str(), "wb"));
    if (!file) throw vmedia::WriteError("cannot write " + path + ": creating " + temp + ": " + systemReason());
    const bool written = std::fwrite(header, 1, kHeaderBytes, file.get()) == kHeaderBytes &&
                         std::fwrite(frame.rgba.data(), 1, bytes, file.get()) == bytes;
    // Taken before fclose, which may change errno.
    std::string reason = written ? "" : systemReason();
    // release() keeps the deleter from closing the file a second time. The close flushes buffered
    // bytes, so a full disk may show only here.
    const bool closed = std::fclose(file.release()) == 0;
    if (written && !closed) reason = systemReason();
    if (written && closed) {
        if (std::rename(temp.c_str(), path.c_str()) == 0) return;
        reason = "renaming it: " + systemReason();
    }
    std::remove(temp.c_str());
    throw vmedia::WriteError("cannot write " + path + " as " + temp + ": " + reason);
}

bool readHandedFrame(const std::string& path, vmedia::RgbaImage& into) {
    // Refused as loadImage refuses it; a FIFO in a sequence would be waited on.
    const vmedia::FilePtr file = vmedia::openRegularFile(path, "cannot open image " + path + ": ");
    uint8_t header[kHeaderBytes];
    if (std::fread(header, 1, kHeaderBytes, file.get()) != kHeaderBytes ||
        std::memcmp(header, kMagic, sizeof kMagic) != 0)
        return false;
    const uint32_t width = littleEndian(header + 8), height = littleEndian(header + 12);
    // Checked before the sizes are used, so a corrupt header cannot ask for a huge buffer.
    if (littleEndian(header + 20) != vmedia::pngCrc32(header, 20) || width == 0 || height == 0 ||
        width > kMostSide || height > kMostSide)
        throw vmedia::ReadError(path + ": a damaged frame (its header does not check)");
    const size_t bytes = size_t(width) * size_t(height) * 4;
    // From here `into` is overwritten, so after a later throw its contents are not a valid frame.
    into.width = int(width);
    into.height = int(height);
    into.rgba.resize(bytes);
    const size_t got = std::fread(into.rgba.data(), 1, bytes, file.get());
    if (got != bytes)
        throw vmedia::ReadError(path + ": a frame cut short (" + std::to_string(got) + " of " + std::to_string(bytes) +
                                " bytes of pixels)");
    if (std::fgetc(file.get()) != EOF) throw vmedia::ReadError(path + ": a damaged frame (bytes after its pixels)");
    if (vmedia::pngCrc32(into.rgba.data(), bytes) != littleEndian(header + 16))
        throw vmedia::ReadError(path + ": a damaged frame (its pixels do not match their checksum)");
    return true;
}

void readFrameFile(const std::string& path, vmedia::RgbaImage& into) {
    // Only a false return reaches loadImage; a ReadError for a damaged frame passes straight to
    // the caller.
    if (!readHandedFrame(path, into)) into = vmedia::loadImage(path);
}

}  // namespace vshot
