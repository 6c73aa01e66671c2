// Composition layers, their pictures over time and the worlds the host lends.
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "host/compositing.h"
#include "host/host_state.h"
#include "host/row_bands.h"

namespace vhost {

// The value is captured and the time ignored; the rest of the stream value stays zero.
StreamFn constantStream(double value) {
    return [value](double) {
        AEGP_StreamVal2 v{};
        v.one_d = value;
        return v;
    };
}

StreamFn constantStream(double x, double y, double z) {
    return [x, y, z](double) {
        AEGP_StreamVal2 v{};
        v.three_d = {x, y, z};
        return v;
    };
}

StreamFn constantColorStream(double red, double green, double blue) {
    return [red, green, blue](double) {
        AEGP_StreamVal2 v{};
        v.color = {1.0, red, green, blue};
        return v;
    };
}

// The layer shares the picture rather than copying it and shows the same one at any time.
Layer footageLayer(const std::string& name, ImagePtr image) {
    Layer layer;
    layer.name = name;
    layer.objectType = AEGP_ObjectType_AV;
    layer.footage = [image](double) { return image; };
    return layer;
}

// The point of interest travels in the anchor point stream, and the focus distance is set equal to
// the zoom. Rotations and orientation are present as zeros, so position and point of interest
// alone aim the camera.
Layer cameraLayer(const std::string& name, double px, double py, double pz, double poiX, double poiY, double poiZ,
                  double zoom) {
    Layer layer;
    layer.name = name;
    layer.objectType = AEGP_ObjectType_CAMERA;
    layer.streams[AEGP_LayerStream_ANCHORPOINT] = constantStream(poiX, poiY, poiZ);
    layer.streams[AEGP_LayerStream_POSITION] = constantStream(px, py, pz);
    layer.streams[AEGP_LayerStream_ZOOM] = constantStream(zoom);
    layer.streams[AEGP_LayerStream_ROTATE_X] = constantStream(0);
    layer.streams[AEGP_LayerStream_ROTATE_Y] = constantStream(0);
    layer.streams[AEGP_LayerStream_ROTATION] = constantStream(0);
    layer.streams[AEGP_LayerStream_ORIENTATION] = constantStream(0, 0, 0);
    layer.streams[AEGP_LayerStream_FOCUS_DISTANCE] = constantStream(zoom);
    layer.streams[AEGP_LayerStream_APERTURE] = constantStream(0);
    return layer;
}

// As with the camera, the anchor point stream carries the point of interest. The cone angle is set
// whatever the light's type.
Layer lightLayer(const std::string& name, AEGP_LightType type, double px, double py, double pz, double poiX,
                 double poiY, double poiZ, double red, double green, double blue, double intensity,
                 double coneAngle) {
    Layer layer;
    layer.name = name;
    layer.objectType = AEGP_ObjectType_LIGHT;
    layer.lightType = type;
    layer.streams[AEGP_LayerStream_CONE_ANGLE] = constantStream(coneAngle);
    layer.streams[AEGP_LayerStream_ANCHORPOINT] = constantStream(poiX, poiY, poiZ);
    layer.streams[AEGP_LayerStream_ROTATE_X] = constantStream(0);
    layer.streams[AEGP_LayerStream_ROTATE_Y] = constantStream(0);
    layer.streams[AEGP_LayerStream_ROTATION] = constantStream(0);
    layer.streams[AEGP_LayerStream_ORIENTATION] = constantStream(0, 0, 0);
    layer.streams[AEGP_LayerStream_POSITION] = constantStream(px, py, pz);
    layer.streams[AEGP_LayerStream_COLOR] = constantColorStream(red, green, blue);
    layer.streams[AEGP_LayerStream_INTENSITY] = constantStream(intensity);
    return layer;
}

// Rounds the row up to 16 bytes and adds 16 more, so a row is never tightly packed: width 4 takes
// 16 + 16 = 32 bytes, width 5 takes 32 + 16 = 48. Code that walks rows must step by rowbytes, not
// by width.
A_long paddedRowbytes(int width) {
    const A_long tight = A_long(width) * A_long(sizeof(PF_Pixel));
    return (tight + 15) / 16 * 16 + 16;
}

WorldBytes WorldBytes::zeroed(size_t size) {
    WorldBytes b;
    if (size == 0) return b;  // no pixels: no address, as an empty world always had
    b.bytes_.reset(static_cast<uint8_t*>(std::calloc(size, 1)));
    if (!b.bytes_) throw std::bad_alloc();
    b.size_ = size;
    return b;
}

// The bytes hold nothing defined yet; the caller must write them all before anything reads them.
WorldBytes WorldBytes::unset(size_t size) {
    WorldBytes b;
    if (size == 0) return b;  // no pixels: no address, as an empty world always had
    b.bytes_.reset(static_cast<uint8_t*>(std::malloc(size)));
    if (!b.bytes_) throw std::bad_alloc();
    b.size_ = size;
    return b;
}

// Starts as transparent black. Neither side may be negative, since the cast to size_t would turn
// it into a huge size.
WorldPtr makeWorld(int width, int height) {
    auto world = std::make_shared<WorldBuffer>();
    world->width = width;
    world->height = height;
    world->rowbytes = paddedRowbytes(width);
    world->bytes = WorldBytes::zeroed(size_t(world->rowbytes) * size_t(height));
    return world;
}

// Divides rounding up, 7 by 2 giving 4, without the usual side + factor - 1, which could overflow
// for a very large side. An empty side or a factor below 1 gives 0.
int downsampledSide(int side, int factor) {
    if (side <= 0 || factor < 1) return 0;
    return side / factor + (side % factor != 0 ? 1 : 0);
}

// Copies the picture into a padded world, taking one pixel in dsx across and one row in dsy down.
// Returns null for an empty or oversized picture, one with fewer pixels than its sides call for,
// or a factor below 1.
WorldPtr downsampledWorld(const Image& image, int dsx, int dsy) {
    if (image.width <= 0 || image.height <= 0 || image.width > kMaxLayerSide || image.height > kMaxLayerSide ||
        image.pixels.size() < size_t(image.width) * size_t(image.height) || dsx < 1 || dsy < 1)
        return nullptr;
    const int w = downsampledSide(image.width, dsx);
    const int h = downsampledSide(image.height, dsy);
    auto world = std::make_shared<WorldBuffer>();
    world->width = w;
    world->height = h;
    world->rowbytes = paddedRowbytes(w);
    // Row by row, the padding zeroed: clearing the whole world first would
    // write every pixel twice.
    const size_t pixelBytes = size_t(w) * sizeof(PF_Pixel);
    const size_t padding = size_t(world->rowbytes) - pixelBytes;
    // Left unset because the loop below writes both the pixels and the padding of all rows.
    world->bytes = WorldBytes::unset(size_t(world->rowbytes) * size_t(h));
    // A band writes only its own rows and just reads the image, so bands do not depend on each
    // other's order.
    forRowBands(h, size_t(world->rowbytes), [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            // The rounded-up height keeps this inside the image: 5 rows at factor 2 read rows 0, 2
            // and 4.
            const PF_Pixel* row = &image.at(0, y * dsy);
            PF_Pixel* to = world->row(y);
            if (dsx == 1) std::memcpy(to, row, pixelBytes);
            else
                for (int x = 0; x < w; ++x) to[x] = row[size_t(x) * size_t(dsx)];
            std::memset(reinterpret_cast<uint8_t*>(to) + pixelBytes, 0, padding);
        }
    });
    return world;
}

// The definition only borrows the world's pixels, so the world must outlive its use. Without a
// world it is left empty, with just the pixel aspect ratio set.
void attachWorld(PF_LayerDef& ld, WorldBuffer* world, PF_RationalScale pixelAspect) {
    std::memset(&ld, 0, sizeof ld);
    ld.pix_aspect_ratio = pixelAspect;
    if (!world) return;
    ld.data = reinterpret_cast<PF_PixelPtr>(world->bytes.data());
    ld.rowbytes = world->rowbytes;
    ld.width = world->width;
    ld.height = world->height;
    ld.extent_hint = {0, 0, world->width, world->height};
}

// Null stands for no picture: an index out of range, a layer that is not footage, or a footage
// function that itself returns none.
ImagePtr layerPicture(const Host::State& s, int compositionLayer, double seconds) {
    const auto& layers = s.composition.layers;
    if (compositionLayer < 0 || size_t(compositionLayer) >= layers.size()) return nullptr;
    const Layer& layer = layers[size_t(compositionLayer)];
    if (layer.objectType != AEGP_ObjectType_AV || !layer.footage) return nullptr;
    return layer.footage(seconds);
}

// The full-resolution size of the effect's layer; without a usable picture the composition's size
// stands in.
void effectLayerSize(const Host::State& s, double seconds, int& width, int& height) {
    ImagePtr picture = layerPicture(s, s.composition.effectLayer, seconds);
    if (picture && picture->width > 0 && picture->height > 0) {
        width = picture->width;
        height = picture->height;
    } else {
        width = s.composition.width;
        height = s.composition.height;
    }
}

namespace {

// An untransformed layer sits with its centre on the composition's centre; at a
// downsampled render the full-resolution offset is scaled down with it.
int centredOffset(int frameSide, int layerSide, int downsample) {
    const int full = frameSide - layerSide;
    // Rounds down on both sides of zero, where plain division would round towards it: a frame of 7
    // and a layer of 4 give 1, a frame of 5 and a layer of 8 give -2.
    const int offset = full >= 0 ? full / 2 : -((-full + 1) / 2);
    // Again rounded down: an offset of -3 at downsample 2 becomes -2.
    return offset >= 0 ? offset / downsample : -downsampledSide(-offset, downsample);
}

// The in point is included and the out point is not, so of two layers that meet at a cut just one
// shows.
bool showsAt(const Layer& layer, double seconds) {
    return layer.objectType == AEGP_ObjectType_AV && layer.visible && seconds >= layer.inPoint &&
           seconds < layer.outPoint;
}

}  // namespace

// Builds the frame from the last layer in the list up to the first, which ends on top. The
// effect's layer is rendered by the plug-in, the others are read from their footage, and `out` is
// allocated only once something has to be blended or nothing was shown.
PF_Err Host::renderFrame(A_long time, int downsample, Image& out, std::string& message) {
    const Composition& comp = state_->composition;
    // A time scale of 0 would divide by zero, so the time is then taken as 0 seconds.
    const double seconds = timeScale() ? double(time) / double(timeScale()) : 0.0;
    const int ds = downsample < 1 ? 1 : downsample;
    const int frameWidth = downsampledSide(comp.width, ds), frameHeight = downsampledSide(comp.height, ds);
    // Any mode at full opacity over transparent black gives the layer's own
    // pixels, so a bottom layer that fills the frame becomes it, uncopied.
    bool blank = true;
    // Makes the transparent frame on its first call and returns the existing one afterwards, so
    // calling it again never wipes what was drawn.
    auto frame = [&]() -> Image& {
        if (blank) out = Image(frameWidth, frameHeight);
        blank = false;
        return out;
    };
    message.clear();
    // Counts down with an unsigned index: the test runs before the decrement, so the body sees
    // size - 1 down to 0.
    for (size_t i = comp.layers.size(); i-- > 0;) {
        const Layer& layer = comp.layers[i];
        if (!showsAt(layer, seconds)) continue;
        // A layer without an opacity stream is fully opaque.
        const double opacity = layer.opacity ? layer.opacity(seconds).one_d : 100.0;
        if (!(opacity > 0)) continue;
        Image pixels;
        int width = 0, height = 0;
        if (int(i) == comp.effectLayer) {
            const PF_Err err = render(time, ds, ds, pixels, message);
            // A message alone also ends the frame, even with PF_Err_NONE returned, so callers must
            // look at both.
            if (err != PF_Err_NONE || !message.empty()) {
                // Leaves `out` at the frame's size, holding the layers blended so far or
                // transparent black.
                frame();
                return err;
            }
            // The full-resolution size is needed because centredOffset scales down the offset
            // itself; `pixels` is already downsampled.
            effectLayerSize(*state_, seconds, width, height);
        } else {
            ImagePtr picture = layer.footage ? layer.footage(seconds) : nullptr;
            if (!picture || picture->width <= 0 || picture->height <= 0) continue;
            pixels = downsampled(*picture, ds);
            width = picture->width;
            height = picture->height;
        }
        const int left = centredOffset(comp.width, width, ds), top = centredOffset(comp.height, height, ds);
        // Offset and size must both match, or parts of the frame would be left without pixels.
        if (blank && opacity >= 100 && left == 0 && top == 0 && pixels.width == frameWidth &&
            pixels.height == frameHeight) {
            out = std::move(pixels);
            blank = false;
            continue;
        }
        blendLayer(frame(), pixels, left, top, layer.blending, opacity);
    }
    // Gives a transparent frame when no layer was drawn.
    frame();
    return PF_Err_NONE;
}

// The caller may change the composition through this reference, so the array is marked stale even
// if it only reads; the const overload leaves the mark alone.
Composition& Host::composition() {
    state_->arrayStale = true;
    return state_->composition;
}
const Composition& Host::composition() const { return state_->composition; }

// One frame is 100 time units, so 29.97 frames a second gives 2997 units a second.
A_u_long Host::timeScale() const { return A_u_long(std::lround(state_->composition.frameRate * 100.0)); }

// Fractional frames work to a hundredth: frame 1.5 is time 150.
A_long Host::frameTime(double frame) const { return A_long(std::lround(frame * 100.0)); }

}  // namespace vhost
