// PNG writing and reading of a rendered 1920 x 1080 frame against the render of
// that frame: the writer this program used before (stb_image_write over zlib at
// level 8) beside the one it uses now, at several levels, in one run; and the
// host's frame to a file, through a straight-alpha copy and converted in the bands.
#include <algorithm>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <unistd.h>
#include <zlib.h>

#include "bench/render_scene.h"
#include "media/image_io.h"
#include "media/png/png_file.h"

namespace {

// Compares the time to write and read a PNG with the time to render the same frame. zlibLevel() is
// the compressor plugged into stb_image_write: it allocates with malloc because the writer
// releases the buffer with free, sizes it for zlib's worst case, and returns null on failure.
// main() renders once, makes a straight-alpha copy for the encoders, and times them at several
// levels. It then encodes the host's own premultiplied frame in two ways and compares the bytes.
// Decoding and loading from disk come last, on the file encoded at the default level.
unsigned char* zlibLevel(unsigned char* data, int length, int* outLength, int quality) {
    uLongf size = compressBound(uLong(length));
    auto* out = static_cast<unsigned char*>(std::malloc(size));
    if (!out) return nullptr;
    if (compress2(out, &size, data, uLong(length), std::clamp(quality, 1, 9)) != Z_OK) {
        std::free(out);
        return nullptr;
    }
    *outLength = int(size);
    return out;
}

}  // namespace

// Must stand before the include, because the header picks its compressor when its implementation
// is compiled. The static option gives this source its own private copy of the writer.
#define STBIW_ZLIB_COMPRESS zlibLevel
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

using Clock = std::chrono::steady_clock;

// Median milliseconds of `runs` calls.
double medianMs(int runs, const std::function<void()>& work) {
    // Sorting puts the middle time at size / 2: index 2 of 5 runs, index 4 of 9. At least one run
    // is needed, or the index would be out of range.
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// The writer hands its output to a plain function pointer, so the lambda captures nothing and gets
// the vector through the context argument. If compression fails the callback is not called and the
// result is empty.
std::vector<uint8_t> stbPng(const std::vector<uint8_t>& rgba, int width, int height) {
    std::vector<uint8_t> bytes;
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    };
    stbi_write_png_to_func(append, &bytes, width, height, 4, rgba.data(), width * 4);
    return bytes;
}

}  // namespace

int main() {
    using namespace benchrender;
    // The frame the issue measured: Point at downsample 1 over the whole layer.
    EffectScene scene(ObjectType::Point, Framing::kWholeLayer);
    // This untimed render catches a failure early and takes the start-up cost out of the timed
    // ones below.
    scene.prepare();
    if (scene.render() != PF_Err_NONE) {
        std::fprintf(stderr, "the render failed\n");
        return 1;
    }
    // The denominator for the shares printed below; prepare() is inside this time.
    const double renderMs = medianMs(3, [&] {
        scene.prepare();
        scene.render();
    });
    const PF_LayerDef& world = scene.host.outputWorld();
    const int width = world.width, height = world.height;
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
        // Rows are found through rowbytes, since a row of the world may be longer than width * 4
        // bytes, while rgba is packed tightly.
        const auto* row = reinterpret_cast<const PF_Pixel*>(reinterpret_cast<const uint8_t*>(world.data) +
                                                            size_t(y) * size_t(world.rowbytes));
        for (int x = 0; x < width; ++x) {
            const PF_Pixel p = row[x];
            uint8_t* o = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            // Undoes the premultiplication, rounding to nearest: c = 64 with alpha 128 gives
            // (16320 + 64) / 128 = 128. The cap catches a colour above its alpha, as c = 130 with
            // alpha 128 would give 259.
            auto straight = [&](unsigned c) { return uint8_t(std::min(255u, (c * 255u + p.alpha / 2u) / p.alpha)); };
            // A fully transparent pixel has no colour to recover, and dividing by its alpha would
            // be a division by zero.
            if (p.alpha == 0) {
                o[0] = o[1] = o[2] = o[3] = 0;
            } else {
                o[0] = straight(p.red);
                o[1] = straight(p.green);
                o[2] = straight(p.blue);
                o[3] = p.alpha;
            }
        }
    }

    std::printf("Point, downsample 1, %d x %d, framed: render %.0f ms (median of 3)\n\n", width, height, renderMs);
    std::printf("| Writer | Write | Share of the render | File |\n|---|---|---|---|\n");
    std::vector<uint8_t> before;
    const double beforeMs = medianMs(5, [&] { before = stbPng(rgba, width, height); });
    std::printf("| before: stb_image_write, zlib level 8, filter chosen per row | %.1f ms | %.0f %% | %.2f MB |\n",
                beforeMs, 100 * beforeMs / renderMs, before.size() / 1e6);
    std::vector<uint8_t> png;
    for (int level : {0, 1, 3, 6, 9}) {
        const double ms = medianMs(5, [&] { png = vmedia::encodePng(rgba.data(), width, height, level); });
        std::printf("| now: libdeflate level %d%s, \"up\" filter | %.1f ms | %.1f %% | %.2f MB |\n", level,
                    level == vmedia::kDefaultPngCompression ? " (default)" : "", ms, 100 * ms / renderMs,
                    png.size() / 1e6);
    }
    // The loop left the level 9 file in png; the reading and loading tests below use the default
    // level instead.
    png = vmedia::encodePng(rgba.data(), width, height);

    // From the host's premultiplied frame to the file, as a still or a shot's frame is written.
    vhost::Image frame = vhost::Image::unset(width, height);
    // Copies row by row to drop any padding, because the image's rows follow each other at exactly
    // width pixels.
    for (int y = 0; y < height; ++y)
        std::memcpy(frame.pixels.data() + size_t(y) * size_t(width),
                    reinterpret_cast<const uint8_t*>(world.data) + size_t(y) * size_t(world.rowbytes),
                    size_t(width) * sizeof(PF_Pixel));
    std::vector<uint8_t> whole, inBands;
    // Both ways start from the same premultiplied frame, so the conversion to straight alpha is
    // part of both times, and the two files can be compared byte for byte.
    const double wholeMs = medianMs(9, [&] {
        whole = vmedia::encodePng(vmedia::filePixels(frame, vmedia::PixelForm::Straight));
    });
    const double bandsMs = medianMs(9, [&] {
        inBands = vmedia::encodeFramePng(frame, vmedia::PixelForm::Straight, {});
    });
    std::printf("\nThe host's frame to a file at the default level: straight-alpha copy first %.1f ms, converted "
                "inside the deflate's bands %.1f ms (%s bytes)\n",
                wholeMs, bandsMs, whole == inBands ? "the same" : "DIFFERENT");

    // Reading stays with stb_image, which on these files beats libspng (over zlib).
    const double readMs = medianMs(5, [&] { vmedia::decodePng(png.data(), png.size(), "frame"); });
    std::printf("\nReading that file back (stb_image): %.1f ms, %.1f %% of the render\n", readMs, 100 * readMs / renderMs);
    // As footage is read: from disk, the PNG's checksums checked first.
    char name[] = "/tmp/bench_png_XXXXXX";
    // mkstemp replaces the X's in place, which is why name is a writable array and not a string
    // literal.
    const int fd = ::mkstemp(name);
    // A short write would leave a truncated PNG, so loading is timed only when the full length was
    // written.
    if (fd >= 0 && ::write(fd, png.data(), png.size()) == ssize_t(png.size())) {
        const double loadMs = medianMs(5, [&] { vmedia::loadImage(name); });
        std::printf("Loading it as footage (file, checksums, decode): %.1f ms, %.1f %% of the render\n", loadMs,
                    100 * loadMs / renderMs);
    }
    if (fd >= 0) ::close(fd);
    ::unlink(name);
    return 0;
}
