/*
 * Sends one render command to the host and gives back the picture, or throws ShotError. Both entry
 * points translate a HostError themselves and leave error codes, flags and messages to one shared
 * check, which has to pass before the frame is returned.
 */
#include "session/frame_render.h"

#include "composition/shot_error.h"
#include "session/plugin_session.h"

namespace vshot {

namespace {

// Any one of the three signs fails the render, a message alone included. With no error code and
// the message "no layer", the text reads: render failed: the plug-in says: "no layer". With a
// code, its name comes before the message.
void checkRendered(PF_Err err, bool flagged, const std::string& message) {
    if (err != PF_Err_NONE || flagged || !message.empty()) {
        std::string what = "render failed";
        if (err != PF_Err_NONE) what += ": " + errorName(err);
        if (!message.empty()) what += (err != PF_Err_NONE ? "; the plug-in says: \"" : ": the plug-in says: \"") +
                                      message + "\"";
        throw ShotError(what);
    }
}

}  // namespace

vhost::Image renderOneFrame(vhost::Host& host, A_long time, int downsample) {
    vhost::Image frame;
    std::string message;
    PF_Err err = PF_Err_NONE;
    try {
        err = host.render(time, downsample, downsample, frame, message);
    } catch (const vhost::HostError& e) {
        throw ShotError(std::string("render failed: ") + e.what());
    }
    // The flag is read from the host's output data, so this must follow the render call.
    checkRendered(err, (host.outData().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) != 0, message);
    return frame;
}

vhost::Image renderCompositionFrame(vhost::Host& host, A_long time, int downsample) {
    vhost::Image frame;
    std::string message;
    PF_Err err = PF_Err_NONE;
    try {
        err = host.renderFrame(time, downsample, frame, message);
    } catch (const vhost::HostError& e) {
        throw ShotError(std::string("render failed: ") + e.what());
    }
    // A flag the effect raised has become an error code already.
    checkRendered(err, false, message);
    return frame;
}

}  // namespace vshot
