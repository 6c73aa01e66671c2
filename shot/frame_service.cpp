/*
 * Renders single frames on request in a worker process and builds and parses the messages
 * exchanged with its parent. A message is a four-byte length followed by a body whose first byte
 * is a ServiceKind. serveFrames keeps one FrameSession, one footage cache and one Held; a
 * composition message replaces the Held, and each render order is answered from it. Input arriving
 * during a render cancels that render, and the input itself stays unread until the main loop takes
 * it.
 */
#include "shot/frame_service.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>

#include "composition/footage.h"
#include "composition/frame_time.h"
#include "media/footage_cache.h"
#include "media/image_io.h"
#include "session/frame_session.h"

namespace vshot {

namespace {

constexpr uint32_t kLargestMessage = 1u << 30;

// The length counts the body alone: a 5-byte body goes out as 05 00 00 00 and then the 5 bytes.
WireBytes framed(const WireBytes& body) {
    WireBytes out;
    WireWriter(out).u32(uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

bool readExactly(int fd, uint8_t* into, size_t size) {
    size_t got = 0;
    while (got < size) {
        // A pipe may deliver less than asked for, hence the loop. A signal just repeats the read;
        // end of input or an error gives false, even halfway through.
        const ssize_t n = ::read(fd, into + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += size_t(n);
    }
    return true;
}

bool writeAll(int fd, const WireBytes& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// The next message from the parent; nothing once it has gone.
std::optional<WireBytes> nextMessage(int fd) {
    uint8_t head[4];
    if (!readExactly(fd, head, sizeof head)) return std::nullopt;
    const uint32_t size = WireReader(head, sizeof head).u32();
    // Every body has at least its kind byte, so size 0 is no message. That and an oversized length
    // end the conversation as a closed pipe does, before a body is allocated.
    if (size == 0 || size > kLargestMessage) return std::nullopt;
    WireBytes body(size);
    if (!readExactly(fd, body.data(), size)) return std::nullopt;
    return body;
}

// serveFrames has already consumed the kind byte; the rest must match the order in renderMessage.
RenderOrder readOrder(WireReader& r) {
    RenderOrder o;
    o.id = r.u64();
    o.frame = int(r.i64());
    o.downsample = int(r.i64());
    o.flatten = r.u8() != 0;
    o.background.red = r.u8();
    o.background.green = r.u8();
    o.background.blue = r.u8();
    return o;
}

// A worker's composition and its footage, opened here.
struct Held {
    CompositionModel composition;
    LayerFootage footage;
    ShotSizes sizes;      // at full resolution
    std::string problem;  // why it cannot render
};

ServiceAnswer renderOrder(FrameSession& session, const Held& held, const RenderOrder& order, int in) {
    ServiceAnswer a;
    // Set before anything can fail, so a failed or interrupted answer can also be matched to its
    // order.
    a.id = order.id;
    a.frame = order.frame;
    if (!held.problem.empty()) {
        a.kind = ServiceKind::Failed;
        a.message = held.problem;
        return a;
    }
    const CompositionModel& c = held.composition;
    // Checked for each order, because the memory needed depends on the order's own downsampling
    // factor.
    if (const std::string refusal = previewMemoryRefusal(held.sizes, c.width, c.height, order.downsample);
        !refusal.empty()) {
        a.kind = ServiceKind::Failed;
        a.message = "frame " + std::to_string(order.frame) + ": " + refusal;
        return a;
    }
    // Anything more from the parent makes this frame unwanted.
    session.host().onProgress = [in](A_long, A_long) -> PF_Err {
        // A zero timeout makes this a check that never blocks. A parent that closed its end also
        // makes poll return above 0, so its frame is cancelled too. `in` is captured by value
        // because the callback stays on the host after this function returns.
        pollfd p{in, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0 ? PF_Interrupt_CANCEL : PF_Err_NONE;
    };
    const auto start = std::chrono::steady_clock::now();
    vhost::Image image;
    try {
        session.render(hostTimeOfFrame(order.frame), order.downsample, FramePicture::Composition, image);
    } catch (const std::exception& e) {
        // The exception alone does not tell a cancelled render from a failed one. The callback
        // left the input unread, so polling again still sees it; a throw with input waiting counts
        // as Interrupted.
        pollfd p{in, POLLIN, 0};
        a.kind = ::poll(&p, 1, 0) > 0 ? ServiceKind::Interrupted : ServiceKind::Failed;
        a.message = "frame " + std::to_string(order.frame) + ": " + e.what();
        return a;
    }
    // Footage problems do not surface as exceptions here, so a render that returned normally may
    // still be unusable. Only the first problem is reported.
    if (!session.footageProblems().empty()) {
        a.kind = ServiceKind::Failed;
        a.message = "frame " + std::to_string(order.frame) + ": " + session.footageProblems().front();
        return a;
    }
    // Taken before previewPng, so the time covers the render and not the PNG encoding.
    a.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    a.width = image.width;
    a.height = image.height;
    a.png = previewPng(image, order.flatten, order.background);
    return a;
}

void takeComposition(FrameSession& session, Held& held, WireReader& r, vmedia::FootageCache& cache) {
    // Cleared first, so nothing of the previous composition outlives a failed handover. WireError
    // is a std::exception, so a composition that cannot be read is caught below too: the worker
    // carries on and answers later orders with the problem.
    held = Held{};
    try {
        held.composition = readComposition(r);
        held.footage = openFootage(held.composition, cache);
        held.sizes = shotSizesOf(held.composition, held.footage, 1);
        session.send(FrameContent{held.composition, held.footage, {}, {}}, kValuesChanged | kFootageChanged);
    } catch (const std::exception& e) {
        held.problem = e.what();
    }
}

}  // namespace

WireBytes compositionMessage(const CompositionModel& composition) {
    WireBytes body;
    WireWriter w(body);
    w.u8(uint8_t(ServiceKind::Composition));
    writeComposition(w, composition);
    return framed(body);
}

WireBytes renderMessage(const RenderOrder& o) {
    WireBytes body;
    WireWriter w(body);
    w.u8(uint8_t(ServiceKind::Render));
    w.u64(o.id);
    w.i64(o.frame);
    w.i64(o.downsample);
    w.u8(o.flatten);
    w.u8(o.background.red);
    w.u8(o.background.green);
    w.u8(o.background.blue);
    return framed(body);
}

// The body is the kind byte alone. Its arrival does the work, by making the worker's input
// readable during a render.
WireBytes cancelMessage() { return framed(WireBytes{uint8_t(ServiceKind::Cancel)}); }

WireBytes answerMessage(const ServiceAnswer& a) {
    WireBytes body;
    WireWriter w(body);
    w.u8(uint8_t(a.kind));
    w.u64(a.id);
    w.i64(a.frame);
    w.i64(a.width);
    w.i64(a.height);
    w.f64(a.milliseconds);
    w.bytes(a.png);
    w.text(a.message);
    return framed(body);
}

bool takeMessage(WireBytes& inbox, WireBytes& message) {
    if (inbox.size() < 4) return false;
    const uint32_t size = WireReader(inbox.data(), 4).u32();
    // Leaves the inbox alone until a whole message is there. With 12 bytes and a length of 5, this
    // call removes 9 and the next returns false for the 3 left. Widening the size keeps the sum
    // from wrapping at 32 bits.
    if (inbox.size() < 4 + size_t(size)) return false;
    message.assign(inbox.begin() + 4, inbox.begin() + 4 + size);
    inbox.erase(inbox.begin(), inbox.begin() + 4 + size);
    return true;
}

ServiceAnswer readAnswer(const WireBytes& message) {
    WireReader r(message.data(), message.size());
    ServiceAnswer a;
    const uint8_t kind = r.u8();
    // Relies on the answer kinds lying between Rendered and Interrupted in ServiceKind; a new one
    // must go inside that span.
    if (kind < uint8_t(ServiceKind::Rendered) || kind > uint8_t(ServiceKind::Interrupted))
        throw WireError("a worker message of unknown kind " + std::to_string(kind));
    a.kind = ServiceKind(kind);
    a.id = r.u64();
    a.frame = int(r.i64());
    a.width = int(r.i64());
    a.height = int(r.i64());
    a.milliseconds = r.f64();
    a.png = r.bytes();
    a.message = r.text();
    return a;
}

std::string previewMemoryRefusal(ShotSizes full, long long width, long long height, int downsample) {
    const long long ds = downsample;
    // Divides rounding up: 1920 x 1080 at factor 7 gives 275 x 155 pixels. The factor must be at
    // least 1. `full` is a copy, so the caller's sizes stay at full resolution; an empty result
    // means there is no refusal.
    full.outputPixels = ((width + ds - 1) / ds) * ((height + ds - 1) / ds);
    return memoryRefusal(full, 1, memoryRoom());
}

WireBytes previewPng(const vhost::Image& frame, bool flatten, vmedia::Rgb background) {
    return vmedia::encodeFramePng(frame, flatten ? vmedia::PixelForm::OverBackground : vmedia::PixelForm::Straight,
                                  background);
}

int serveFrames(const std::string& pluginPath, int in, int out) {
    std::unique_ptr<FrameSession> session;
    try {
        session = std::make_unique<FrameSession>(pluginPath);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "voxtera frame-worker: %s\n", e.what());
        return 1;
    }
    vmedia::FootageCache cache;
    Held held;
    // An order that comes before any composition is thus answered as Failed instead of rendering
    // an empty model.
    held.problem = "no composition was handed over";
    while (const std::optional<WireBytes> message = nextMessage(in)) {
        WireReader r(message->data(), message->size());
        try {
            const ServiceKind kind = ServiceKind(r.u8());
            // Other kinds, Cancel among them, fall through with nothing to do: a Cancel has either
            // stopped a render by arriving or come too late to matter.
            if (kind == ServiceKind::Composition) takeComposition(*session, held, r, cache);
            else if (kind == ServiceKind::Render && !writeAll(out, answerMessage(renderOrder(*session, held, readOrder(r), in))))
                return 0;  // the parent has gone
        } catch (const WireError& e) {
            // Reached for a render order that ends early; takeComposition keeps its own read
            // errors to itself.
            std::fprintf(stderr, "voxtera frame-worker: %s\n", e.what());
            return 1;
        }
    }
    return 0;
}

}  // namespace vshot
