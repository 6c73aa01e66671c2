// Owners for FFmpeg's objects, so every path releases them.
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace vmedia {

// FFmpeg's call nulls the pointer whose address it gets, which here is only the parameter's copy;
// unique_ptr drops its own.
struct InputCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
// The frame's buffer references go with it, so plane pointers taken from it must not outlive the
// owner.
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
// sws_freeContext takes the pointer itself, not its address.
struct ScalerFreer {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

using InputOwner = std::unique_ptr<AVFormatContext, InputCloser>;
using CodecOwner = std::unique_ptr<AVCodecContext, CodecFreer>;
using FrameOwner = std::unique_ptr<AVFrame, FrameFreer>;
using PacketOwner = std::unique_ptr<AVPacket, PacketFreer>;
using ScalerOwner = std::unique_ptr<SwsContext, ScalerFreer>;

// FFmpeg's text for an error code.
inline std::string avErrorText(int code) {
    // av_strerror writes a generic text for codes it does not know, so its result needs no check.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace vmedia
