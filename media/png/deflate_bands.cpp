// A large picture's rows deflated in bands on threads, one zlib stream of them:
// each band starts without history and ends on a byte boundary with an empty
// stored block (zlib's sync flush), so the bands' streams follow one another
// as one, and their checksums combine into the stream's. The bands are cut by
// size alone, so the file is the same bytes however many threads wrote it.
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <string>

#include "host/row_bands.h"
#include "media/png/deflate_backend.h"
#include "media/png/png_file.h"

namespace vmedia {
namespace {

struct Band {
    std::vector<uint8_t> packed;
    uLong adler = 1;
};

struct Deflater {
    z_stream z{};
    bool ready = false;
    ~Deflater() {
        if (ready) deflateEnd(&z);
    }
};

// Pieces small enough to stay in cache between being made and being deflated.
// zlib's matching waits for input while its lookahead is short, so pieces give
// the stream one call would; its stored blocks (level 0) may follow the calls,
// so there the band goes in whole.
constexpr size_t kPiece = size_t(64) << 10;

void deflateBand(const ByteSource& source, size_t at, size_t size, int level, bool last, Band& band) {
    Deflater d;
    if (deflateInit2(&d.z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw PngError("cannot set up PNG compression level " + std::to_string(level));
    d.ready = true;
    // The bound holds the band and its flush marker, with room to spare. It is
    // about the band's size and the result a fraction of it: left unset, so only
    // the pages written are touched, and only what was written is kept.
    const size_t room = deflateBound(&d.z, uLong(size)) + 16;
    const std::unique_ptr<uint8_t[]> packed(new uint8_t[room]);
    d.z.next_out = packed.get();
    d.z.avail_out = uInt(room);
    const size_t piece = level == 0 ? size : std::min(size, kPiece);
    const std::unique_ptr<uint8_t[]> data(new uint8_t[piece]);
    for (size_t done = 0; done < size;) {
        const size_t length = std::min(piece, size - done);
        source(at + done, length, data.get());
        band.adler = adler32(band.adler, data.get(), uInt(length));
        done += length;
        const int flush = done < size ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        d.z.next_in = data.get();
        d.z.avail_in = uInt(length);
        const int result = deflate(&d.z, flush);
        const bool sound = flush == Z_FINISH ? result == Z_STREAM_END : result == Z_OK && d.z.avail_in == 0;
        if (!sound) throw PngError("PNG compression ran out of room");
    }
    band.packed.assign(packed.get(), packed.get() + d.z.total_out);
}

}  // namespace

std::vector<uint8_t> zlibCompressInBands(const ByteSource& source, size_t size, size_t bandBytes, int level) {
    const size_t count = (size + bandBytes - 1) / bandBytes;
    std::vector<Band> bands(count);
    vhost::forRowBands(int(count), bandBytes, [&](int first, int end) {
        for (int b = first; b < end; ++b) {
            const size_t at = size_t(b) * bandBytes;
            deflateBand(source, at, std::min(bandBytes, size - at), level, size_t(b) + 1 == count, bands[size_t(b)]);
        }
    });
    std::vector<uint8_t> out = {0x78, 0x01};  // deflate, 32 KB window, no dictionary
    uLong adler = 1;
    for (size_t b = 0; b < count; ++b) {
        out.insert(out.end(), bands[b].packed.begin(), bands[b].packed.end());
        const size_t length = std::min(bandBytes, size - b * bandBytes);
        adler = adler32_combine(adler, bands[b].adler, z_off_t(length));
    }
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(adler >> shift));
    return out;
}

}  // namespace vmedia
