/*
 * Lends the plug-in its input pictures and an output buffer, and turns what it wrote back into a
 * picture. An input image is made anew for each request from the clip's feed: sampled at the
 * render scale, flipped to bottom-up rows and converted to the feed's depth. For the output,
 * prepareOutput has to come before the render, getImage then lends that one buffer, and readOutput
 * flips it back to top-down 8-bit rows. A process-wide count follows the images handed out.
 */
#include "tests/openfx/test_clips.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace ofxtest {
namespace {

// Atomic because instances may render on different threads at once.
std::atomic<int> gLiveImages{0};

size_t channelBytes(const std::string& depth) {
    if (depth == kOfxBitDepthShort) return 2;
    if (depth == kOfxBitDepthFloat) return 4;
    return 1;
}

// Shares ownership of its pixels, so they last as long as the plug-in holds the image, even if the
// clip has moved on to another buffer.
class Image : public OFX::Host::ImageEffect::Image {
public:
    // The base class is initialised first, so it takes the data pointer before the member moves
    // the shared pointer away.
    Image(OFX::Host::ImageEffect::ClipInstance& clip, double scale, const OfxRectI& bounds, int rowBytes,
          std::shared_ptr<std::vector<uint8_t>> bytes)
        : OFX::Host::ImageEffect::Image(clip, scale, scale, bytes->data(), bounds, bounds, rowBytes, kOfxImageFieldNone,
                                        "voxtera-test"),
          bytes_(std::move(bytes)) {
        ++gLiveImages;
    }
    ~Image() override { --gLiveImages; }

private:
    std::shared_ptr<std::vector<uint8_t>> bytes_;
};

// `bytes` a channel: 1, 2 (16 bits) or 4 (float).
void putChannel(uint8_t value, size_t bytes, uint8_t* at) {
    if (bytes == 2) {
        // 257 maps 0 to 255 exactly onto 0 to 65535: 128 becomes 32896, and getChannel brings it
        // back to 128.
        const uint16_t v = uint16_t(value * 257);
        std::memcpy(at, &v, 2);
    } else if (bytes == 4) {
        const float v = float(value) / 255.0f;
        std::memcpy(at, &v, 4);
    } else {
        *at = value;
    }
}

uint8_t getChannel(size_t bytes, const uint8_t* at, float& asFloat) {
    if (bytes == 2) {
        uint16_t v;
        std::memcpy(&v, at, 2);
        asFloat = float(v) / 65535.0f;
        return uint8_t((uint32_t(v) * 255 + 32767) / 65535);
    }
    if (bytes == 4) {
        std::memcpy(&asFloat, at, 4);
        // Only the 8-bit result is clamped; asFloat keeps what the plug-in wrote, even outside 0
        // to 1.
        return uint8_t(std::lround(std::clamp(asFloat, 0.0f, 1.0f) * 255.0f));
    }
    asFloat = float(*at) / 255.0f;
    return *at;
}

}  // namespace

int liveImages() {
    return gLiveImages;
}

Clip::Clip(ofxtest::Instance& owner, OFX::Host::ImageEffect::ClipDescriptor& desc)
    : ClipInstance(&owner, desc), owner_(owner) {}

Clip* makeClip(ofxtest::Instance& owner, OFX::Host::ImageEffect::ClipDescriptor& desc) {
    return new Clip(owner, desc);
}

// The output borrows the source's feed and so takes its depth. Null means the clip has no entry;
// find is used so that asking does not add one.
const ClipFeed* Clip::feed() const {
    auto it = owner_.feeds.find(isOutput() ? kOfxImageEffectSimpleSourceClipName : getName());
    return it == owner_.feeds.end() ? nullptr : &it->second;
}

std::string Clip::depth() const {
    const ClipFeed* f = feed();
    return f ? f->depth : kOfxBitDepthByte;
}

// A reference is returned, so the string must outlive the call. Map entries stay in place when
// others are added, and the lock covers calls from several threads.
const std::string& Clip::getUnmappedBitDepth() const {
    static std::map<std::string, std::string> names;
    static std::mutex m;
    std::lock_guard<std::mutex> lock(m);
    const std::string d = depth();
    return names.emplace(d, d).first->second;
}

const std::string& Clip::getUnmappedComponents() const {
    static const std::string rgba = kOfxImageComponentRGBA;
    return rgba;
}

const std::string& Clip::getPremult() const {
    static const std::string pre = kOfxImagePreMultiplied, straight = kOfxImageUnPreMultiplied;
    if (isOutput()) return owner_.getOutputPreMultiplication().empty() ? straight : owner_.getOutputPreMultiplication();
    const ClipFeed* f = feed();
    return f && f->premultiplied ? pre : straight;
}

double Clip::getFrameRate() const {
    return owner_.frameRate;
}
void Clip::getFrameRange(double& start, double& end) const {
    start = 0, end = 1000;
}

const std::string& Clip::getFieldOrder() const {
    static const std::string none = kOfxImageFieldNone;
    return none;
}

bool Clip::getConnected() const {
    if (isOutput()) return true;
    const ClipFeed* f = feed();
    return f && f->picture;
}

OfxRectD Clip::getRegionOfDefinition(OfxTime) const {
    return OfxRectD{0, 0, double(owner_.width), double(owner_.height)};
}

// A new zeroed buffer for each render, so pixels the plug-in leaves unwritten read as transparent
// black and not as the last frame.
void Clip::prepareOutput(const OfxRectI& bounds) {
    outputBounds_ = bounds;
    const size_t pixel = 4 * channelBytes(getPixelDepth());
    output_ = std::make_shared<std::vector<uint8_t>>(
        size_t(bounds.x2 - bounds.x1) * size_t(bounds.y2 - bounds.y1) * pixel, 0);
}

OFX::Host::ImageEffect::Image* Clip::getImage(OfxTime time, const OfxRectD*) {
    const double scale = owner_.scale();
    if (isOutput()) {
        if (!output_) return nullptr;
        const int rowBytes = int((outputBounds_.x2 - outputBounds_.x1) * 4 * channelBytes(getPixelDepth()));
        return new Image(*this, scale, outputBounds_, rowBytes, output_);
    }
    const ClipFeed* f = feed();
    if (!f || !f->picture) return nullptr;
    // Recorded after the checks above, so requests to an unconnected clip leave no time behind.
    owner_.recordImageTime(getName(), time);
    const vmedia::RgbaImage full = f->picture(time);
    const int ds = int(std::lround(1 / scale));
    // Rounds up: 721 pixels at scale 1/2 give 361. The last sample, at 360 * 2 = 720, is still
    // inside the picture.
    const int w = (full.width + ds - 1) / ds, h = (full.height + ds - 1) / ds;
    const std::string d = getPixelDepth();
    const size_t cb = channelBytes(d);
    auto bytes = std::make_shared<std::vector<uint8_t>>(size_t(w) * size_t(h) * 4 * cb);
    for (int y = 0; y < h; ++y) {
        // With 480 rows at half scale, output row 0 is taken from row 239 * 2 = 478 and the
        // topmost from row 0.
        const uint8_t* from = &full.rgba[size_t((h - 1 - y) * ds) * size_t(full.width) * 4];  // rows run bottom up
        uint8_t* to = &(*bytes)[size_t(y) * size_t(w) * 4 * cb];
        if (ds == 1 && cb == 1) {
            std::memcpy(to, from, size_t(w) * 4);
            continue;
        }
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                putChannel(from[size_t(x * ds) * 4 + size_t(c)], cb, to + (size_t(x) * 4 + size_t(c)) * cb);
    }
    return new Image(*this, scale, OfxRectI{0, 0, w, h}, int(size_t(w) * 4 * cb), bytes);
}

void Clip::readOutput(RenderResult& result) const {
    if (!output_) return;
    const int w = outputBounds_.x2 - outputBounds_.x1, h = outputBounds_.y2 - outputBounds_.y1;
    const size_t cb = channelBytes(getPixelDepth());
    result.rgba.width = w;
    result.rgba.height = h;
    result.rgba.rgba.assign(size_t(w) * size_t(h) * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                float f = 0;
                const size_t from = ((size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c)) * cb;
                result.rgba.rgba[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4 + size_t(c)] =
                    getChannel(cb, &(*output_)[from], f);
                // Appended in buffer order, bottom row first, unlike the flipped 8-bit picture.
                if (cb == 4) result.floats.push_back(f);
            }
}

}  // namespace ofxtest
