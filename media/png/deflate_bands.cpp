// A large picture's rows deflated in bands on threads, one zlib stream of them:
// each band starts without history and ends on a byte boundary with an empty
// stored block (zlib's sync flush), so the bands' streams follow one another
// as one, and their checksums combine into the stream's. The bands are cut by
// size alone, so the file is the same bytes however many threads wrote it.
#include <zlib.h>

#include <algorithm>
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

void deflateBand(const uint8_t* data, size_t size, int level, bool last, Band& band) {
    Deflater d;
    if (deflateInit2(&d.z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw PngError("cannot set up PNG compression level " + std::to_string(level));
    d.ready = true;
    // The bound holds the band and its flush marker, with room to spare.
    band.packed.resize(deflateBound(&d.z, uLong(size)) + 16);
    d.z.next_in = const_cast<uint8_t*>(data);
    d.z.avail_in = uInt(size);
    d.z.next_out = band.packed.data();
    d.z.avail_out = uInt(band.packed.size());
    const int result = deflate(&d.z, last ? Z_FINISH : Z_SYNC_FLUSH);
    if ((last && result != Z_STREAM_END) || (!last && (result != Z_OK || d.z.avail_in != 0)))
        throw PngError("PNG compression ran out of room");
    band.packed.resize(d.z.total_out);
    band.adler = adler32(1, data, uInt(size));
}

}  // namespace

std::vector<uint8_t> zlibCompressInBands(const uint8_t* data, size_t size, size_t bandBytes, int level) {
    const size_t count = (size + bandBytes - 1) / bandBytes;
    std::vector<Band> bands(count);
    vhost::forRowBands(int(count), bandBytes, [&](int first, int end) {
        for (int b = first; b < end; ++b) {
            const size_t at = size_t(b) * bandBytes;
            const size_t length = std::min(bandBytes, size - at);
            deflateBand(data + at, length, level, size_t(b) + 1 == count, bands[size_t(b)]);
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
