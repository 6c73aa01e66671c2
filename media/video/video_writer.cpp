#include "media/video/video_writer.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavutil/opt.h>
}

#include "media/atomic_file.h"
#include "media/file_extension.h"
#include "media/video/av_log_capture.h"
#include "media/video/av_owners.h"

namespace vmedia {

namespace {

struct Container {
    VideoFormat format;
    const char* extension;
    const char* muxer;
    const char* encoder;
    AVPixelFormat pixelFormat;
    bool alpha;
    bool evenSize;  // chroma halved both ways
};

const Container kContainers[] = {
    {VideoFormat::kMp4H264, ".mp4", "mp4", "libx264", AV_PIX_FMT_YUV420P, false, true},
    {VideoFormat::kMovProRes, ".mov", "mov", "prores_ks", AV_PIX_FMT_YUVA444P10LE, true, false},
    {VideoFormat::kWebmVp9, ".webm", "webm", "libvpx-vp9", AV_PIX_FMT_YUVA420P, true, true},
};

// A format without a row is a fault of the caller: writing it as another
// container would give a file other than the one asked for.
const Container& containerOf(VideoFormat format) {
    for (const Container& c : kContainers)
        if (c.format == format) return c;
    throw VideoError("video format " + std::to_string(int(format)) + " has no container; the containers are " +
                     videoExtensions());
}

struct OutputCloser {
    void operator()(AVFormatContext* c) const {
        if (c->pb && !(c->oformat->flags & AVFMT_NOFILE)) avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
using OutputOwner = std::unique_ptr<AVFormatContext, OutputCloser>;

}  // namespace

bool videoFormatForPath(const std::string& path, VideoFormat& format) {
    const std::string ext = lowerExtension(path);
    for (const Container& c : kContainers)
        if (ext == c.extension) {
            format = c.format;
            return true;
        }
    return false;
}

std::string videoExtensions() {
    std::string text;
    for (const Container& c : kContainers) text += std::string(text.empty() ? "" : ", ") + c.extension;
    return text;
}

bool videoFormatHasAlpha(VideoFormat format) { return containerOf(format).alpha; }

const std::vector<std::string>& x264Presets() {
    static const std::vector<std::string> presets = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                                     "medium",    "slow",      "slower",   "veryslow", "placebo"};
    return presets;
}

namespace {

// Without alpha in the file, what shows is the frame over black, in place:
// c * a / 255 rounded, for every pixel alike (opaque ones keep their colour,
// empty ones become black; 16 bits hold c * a + 127). Rendered frames mix
// empty, opaque and edge pixels, whose branches on alpha mispredicted often
// enough to take twice as long.
void flattenOverBlack(uint8_t* rgba, size_t bytes) {
    for (size_t i = 0; i < bytes; i += 4) {
        const uint16_t a = rgba[i + 3];
        rgba[i] = uint8_t(uint16_t(rgba[i] * a + 127) / 255);
        rgba[i + 1] = uint8_t(uint16_t(rgba[i + 1] * a + 127) / 255);
        rgba[i + 2] = uint8_t(uint16_t(rgba[i + 2] * a + 127) / 255);
        rgba[i + 3] = 255;
    }
}

// libx264 asks for transparent huge pages for the frames it keeps, and takes
// fresh ones while its look-ahead fills, on the thread that hands frames in.
// On a VM whose kernel clears every page it hands out and gives free memory
// back to its host (as here), a fresh huge page costs three to four times its
// 4 KB pages, and that clearing was most of that thread's time: the process
// takes 4 KB pages from here on. The bytes written do not depend on it.
void askNoHugePages() { ::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0); }

}  // namespace

struct VideoWriter::State {
    std::string path;
    std::string temp;
    Container container;
    int width = 0, height = 0;
    OutputOwner output;
    CodecOwner encoder;
    AVStream* stream = nullptr;
    PacketOwner packet{av_packet_alloc()};
    std::unique_ptr<Picture> picture;  // write(rgba)'s own
    std::vector<uint8_t> flattened;
    long long written = 0;
    bool completed = false;  // flushed and closed under the temporary name
    bool finished = false;   // and given its name

    [[noreturn]] void fail(const std::string& what, int code = 0) {
        std::string reason = code ? avErrorText(code) : "";
        const std::string logged = takeAvLogError();
        if (!logged.empty()) reason += (reason.empty() ? "" : " (") + logged + (reason.empty() ? "" : ")");
        throw VideoError("cannot write " + path + ": " + what + (reason.empty() ? "" : ": " + reason));
    }

    void drain() {
        for (;;) {
            const int r = avcodec_receive_packet(encoder.get(), packet.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
            if (r < 0) fail("encoding", r);
            if (packet->duration == 0) packet->duration = 1;  // one frame in the encoder's time base
            av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            const int w = av_interleaved_write_frame(output.get(), packet.get());
            if (w < 0) fail("writing a frame to " + temp, w);
        }
    }

    std::unique_ptr<Picture> newPicture() const {
        auto p = std::make_unique<Picture>();
        p->frame.reset(av_frame_alloc());
        if (!p->frame) throw VideoError("cannot write " + path + ": out of memory");
        p->frame->format = container.pixelFormat;
        p->frame->width = width;
        p->frame->height = height;
        if (const int r = av_frame_get_buffer(p->frame.get(), 0); r < 0)
            throw VideoError("cannot write " + path + ": out of memory: " + avErrorText(r));
        p->scaler.reset(sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, container.pixelFormat,
                                       SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr));
        if (!p->scaler) throw VideoError("cannot write " + path + ": no conversion from RGBA");
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(p->scaler.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
        return p;
    }

    void scaleInto(const uint8_t* rgba, Picture& picture) const {
        // The encoder may still hold the picture's last frame: then it gets a buffer of its own.
        if (const int r = av_frame_make_writable(picture.frame.get()); r < 0)
            throw VideoError("cannot write " + path + ": out of memory: " + avErrorText(r));
        const uint8_t* planes[4] = {rgba, nullptr, nullptr, nullptr};
        const int strides[4] = {width * 4, 0, 0, 0};
        sws_scale(picture.scaler.get(), planes, strides, 0, height, picture.frame->data, picture.frame->linesize);
    }

    // The muxer, writing under the temporary name.
    void openOutput() {
        AVFormatContext* raw = nullptr;
        temp = temporaryPathFor(path, long(::getpid()));  // the name every file here is written under
        const int r = avformat_alloc_output_context2(&raw, nullptr, container.muxer, temp.c_str());
        if (r < 0 || !raw) fail(std::string("no ") + container.muxer + " muxer", r);
        output.reset(raw);
    }

    void openEncoder(const AVCodec* codec, Rate rate, const VideoOptions& options) {
        encoder.reset(avcodec_alloc_context3(codec));
        if (!encoder) fail("out of memory");
        AVCodecContext* e = encoder.get();
        e->width = width;
        e->height = height;
        e->pix_fmt = container.pixelFormat;
        e->time_base = AVRational{rate.den, rate.num};
        e->framerate = AVRational{rate.num, rate.den};
        e->sample_aspect_ratio = AVRational{1, 1};
        // The frames are converted with the BT.709 matrix into limited range, and
        // tagged so, so that players and this program read them back the same way.
        e->colorspace = AVCOL_SPC_BT709;
        e->color_primaries = AVCOL_PRI_BT709;
        e->color_trc = AVCOL_TRC_BT709;
        e->color_range = AVCOL_RANGE_MPEG;
        if (output->oformat->flags & AVFMT_GLOBALHEADER) e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

        AVDictionary* codecOptions = nullptr;
        switch (container.format) {
            case VideoFormat::kMp4H264:
                askNoHugePages();
                av_dict_set(&codecOptions, "preset", options.preset.c_str(), 0);
                av_dict_set_int(&codecOptions, "crf", options.crf, 0);
                break;
            case VideoFormat::kMovProRes:
                av_dict_set(&codecOptions, "profile", "4444", 0);
                av_dict_set(&codecOptions, "vendor", "apl0", 0);
                break;
            case VideoFormat::kWebmVp9:
                e->bit_rate = 0;  // constant quality
                av_dict_set_int(&codecOptions, "crf", options.crf, 0);
                av_dict_set(&codecOptions, "deadline", "good", 0);
                av_dict_set_int(&codecOptions, "cpu-used", 4, 0);
                av_dict_set_int(&codecOptions, "row-mt", 1, 0);
                break;
        }
        const int r = avcodec_open2(e, codec, &codecOptions);
        av_dict_free(&codecOptions);
        if (r < 0) fail(std::string("cannot open the ") + container.encoder + " encoder", r);
    }

    // The stream, the temporary file and its header.
    void startFile() {
        stream = avformat_new_stream(output.get(), nullptr);
        if (!stream) fail("out of memory");
        const AVCodecContext* e = encoder.get();
        int r = avcodec_parameters_from_context(stream->codecpar, e);
        if (r < 0) fail("setting up the stream", r);
        stream->time_base = e->time_base;
        stream->avg_frame_rate = e->framerate;
        stream->r_frame_rate = e->framerate;

        if ((r = avio_open(&output->pb, temp.c_str(), AVIO_FLAG_WRITE)) < 0) fail("cannot create " + temp, r);
        AVDictionary* muxOptions = nullptr;
        // The index first, so that players start before the whole file is read.
        if (container.format != VideoFormat::kWebmVp9) av_dict_set(&muxOptions, "movflags", "+faststart", 0);
        r = avformat_write_header(output.get(), &muxOptions);
        av_dict_free(&muxOptions);
        if (r < 0) fail("writing the header", r);
    }
};

VideoWriter::VideoWriter(const std::string& path, int width, int height, Rate rate, const VideoOptions& options)
    : s_(std::make_unique<State>()) {
    captureAvLog();
    takeAvLogError();
    State& s = *s_;
    s.path = path;
    s.width = width;
    s.height = height;
    VideoFormat format;
    if (!videoFormatForPath(path, format))
        throw VideoError("cannot write " + path + ": not a video extension (" + videoExtensions() + ")");
    s.container = containerOf(format);
    const Container& c = s.container;
    if (width <= 0 || height <= 0 || rate.num <= 0 || rate.den <= 0) s.fail("no frame size or rate");
    if (c.evenSize && (width % 2 || height % 2))
        s.fail(std::string(c.extension) + " needs an even width and height, not " + std::to_string(width) + " x " +
               std::to_string(height) + " (.mov takes any size)");
    if (!s.packet) s.fail("out of memory");

    const AVCodec* codec = avcodec_find_encoder_by_name(c.encoder);
    if (!codec) s.fail(std::string("this build's libavcodec has no ") + c.encoder + " encoder");
    s.openOutput();
    s.openEncoder(codec, rate, options);
    s.startFile();
    s.picture = s.newPicture();
}

VideoWriter::~VideoWriter() {
    if (!s_ || s_->finished) return;
    const std::string temp = s_->temp;
    s_->output.reset();
    if (!temp.empty()) ::unlink(temp.c_str());
}

void VideoWriter::write(const uint8_t* rgba) {
    State& s = *s_;
    if (s.completed) s.fail("a frame after the file was finished");
    if (!s.container.alpha) {
        s.flattened.assign(rgba, rgba + size_t(s.width) * size_t(s.height) * 4);
        flattenOverBlack(s.flattened.data(), s.flattened.size());
        rgba = s.flattened.data();
    }
    s.scaleInto(rgba, *s.picture);
    write(*s.picture);
}

void VideoWriter::convert(uint8_t* rgba, std::unique_ptr<Picture>& picture) const {
    const State& s = *s_;
    if (!picture) picture = s.newPicture();
    if (!s.container.alpha) flattenOverBlack(rgba, size_t(s.width) * size_t(s.height) * 4);
    s.scaleInto(rgba, *picture);
}

void VideoWriter::write(Picture& picture) {
    State& s = *s_;
    if (s.completed) s.fail("a frame after the file was finished");
    AVFrame* frame = picture.frame.get();
    frame->pts = s.written;
    if (const int r = avcodec_send_frame(s.encoder.get(), frame); r < 0)
        s.fail("encoding frame " + std::to_string(s.written), r);
    ++s.written;
    s.drain();
}

void VideoWriter::complete() {
    State& s = *s_;
    if (s.completed) return;
    if (s.written == 0) s.fail("no frames to write");
    int r = avcodec_send_frame(s.encoder.get(), nullptr);
    if (r < 0) s.fail("flushing the encoder", r);
    s.drain();
    if ((r = av_write_trailer(s.output.get())) < 0) s.fail("completing " + s.temp, r);
    if ((r = avio_closep(&s.output->pb)) < 0) s.fail("closing " + s.temp, r);
    const int fd = ::open(s.temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        const int synced = ::fsync(fd);
        ::close(fd);
        if (synced != 0) s.fail("flushing " + s.temp + ": " + std::strerror(errno));
    }
    s.completed = true;
}

void VideoWriter::finish() {
    State& s = *s_;
    if (s.finished) return;
    complete();
    if (::rename(s.temp.c_str(), s.path.c_str()) != 0) s.fail("renaming " + s.temp + ": " + std::strerror(errno));
    s.finished = true;
}

long long VideoWriter::framesWritten() const { return s_->written; }

const std::string& VideoWriter::temporaryPath() const { return s_->temp; }

}  // namespace vmedia
