// Single frames of a composition value rendered in a worker process started by
// exec (so it loads its own plug-in and Mesa), for a parent that renders ahead
// of what its user looks at. The parent hands over the composition value and
// then one frame at a time; a newer message arriving while a frame renders
// interrupts it through the plug-in's abort path. Messages are length-prefixed
// records (shot/composition_wire.h), a kind byte first.
#pragma once

#include <cstdint>
#include <string>

#include "composition/composition_model.h"
#include "host/host.h"
#include "media/rgb.h"
#include "shot/composition_wire.h"
#include "shot/memory_estimate.h"

namespace vshot {

enum class ServiceKind : uint8_t { Composition = 1, Render, Cancel, Rendered, Failed, Interrupted };

// What to render and how its pixels are given: straight alpha, or over an
// opaque colour.
struct RenderOrder {
    uint64_t id = 0;  // the parent's, given back with the answer
    int frame = 0;
    int downsample = 1;
    bool flatten = false;
    vmedia::Rgb background;
};

// The worker's answer to one order.
struct ServiceAnswer {
    ServiceKind kind = ServiceKind::Rendered;
    uint64_t id = 0;
    int frame = 0;
    int width = 0, height = 0;
    double milliseconds = 0;  // the plug-in's render
    WireBytes png;            // Rendered
    std::string message;      // Failed
};

// Each message whole, its length before it.
WireBytes compositionMessage(const CompositionModel& composition);
WireBytes renderMessage(const RenderOrder& order);
WireBytes cancelMessage();
WireBytes answerMessage(const ServiceAnswer& answer);
// Takes the first whole message off the front of `inbox` into `message`
// (without its length); false while none is whole yet.
bool takeMessage(WireBytes& inbox, WireBytes& message);
// WireError for a message that is not an answer.
ServiceAnswer readAnswer(const WireBytes& message);

// Why a frame at `downsample` of a composition `width` x `height` whose sizes
// at full resolution are `full` does not fit this process's memory, as a shot of
// it would be refused; "" when it fits.
std::string previewMemoryRefusal(ShotSizes full, long long width, long long height, int downsample);

// The picture a preview shows of a rendered frame: the same bytes wherever it
// is made, the preview's own process or a worker.
WireBytes previewPng(const vhost::Image& frame, bool flatten, vmedia::Rgb background);

// The worker: reads messages from `in` and answers on `out` until `in` closes.
// Returns the process's exit status.
int serveFrames(const std::string& pluginPath, int in, int out);

}  // namespace vshot
