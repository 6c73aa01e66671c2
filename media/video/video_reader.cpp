#include "media/video/video_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "media/video/av_log_capture.h"
#include "media/video/av_owners.h"
#include "media/video/color_convert.h"

namespace vmedia {

struct VideoReader::State {
    VideoInfo info;
    InputOwner input;
    CodecOwner decoder;
    int stream = -1;
    AVRational timeBase{1, 1};
    int64_t startPts = 0;
    // The first packet's decoding time: with B-frames (MPEG-TS, MPEG-2) it is
    // before the first frame's presentation time, and a seek to the start must
    // reach it, or it lands past the first key frame.
    int64_t firstDts = AV_NOPTS_VALUE;
    PacketOwner packet{av_packet_alloc()};

    // The last frame handed out or passed on the way, and the one decoded after
    // it (read ahead to know where the current one ends).
    FrameOwner current{av_frame_alloc()};
    long long currentIndex = -1;
    vhost::ImagePtr currentImage;
    FrameOwner ahead{av_frame_alloc()};
    long long aheadIndex = -1;

    bool draining = false;    // the demuxer has no more packets
    bool endReached = false;  // the decoder has no more frames
    std::set<long long> failed;  // frames that failed to decode since the last seek
    std::set<long long> reported;  // frames whose packets the decoder logged an error for
    // Where the decoder reported damage since the last key frame that decoded
    // cleanly; `ahead` came after such damage, so frames missing before it were
    // lost to it.
    std::set<long long> damageAt;
    bool aheadAfterDamage = false;
    int seeks = 0;
    ToRgba toRgba;

    [[noreturn]] void fail(const std::string& what, int code = 0) {
        std::string reason = code ? avErrorText(code) : "";
        const std::string logged = takeAvLogError();
        if (!logged.empty()) reason += (reason.empty() ? "" : " (") + logged + (reason.empty() ? "" : ")");
        throw VideoError(what + " " + info.path + (reason.empty() ? "" : ": " + reason));
    }

    long long indexOf(int64_t pts) const {
        return std::llround(double(pts - startPts) * av_q2d(timeBase) * info.rate.value());
    }
    int64_t ptsOf(long long index) const {
        return startPts + av_rescale_q(index, AVRational{info.rate.den, info.rate.num}, timeBase);
    }
    static int64_t timestampOf(const AVFrame* frame) {
        return frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    }

    static bool isKeyFrame(const AVFrame* frame) {
#ifdef AV_FRAME_FLAG_KEY
        return frame->flags & AV_FRAME_FLAG_KEY;
#else
        return frame->key_frame;
#endif
    }

    // A frame received into `ahead`, kept unless damaged: a decoder that conceals
    // damage says so only in its log, an error it logged for the frame's packet
    // or while giving the frame out. Frames after damage refer to what it
    // spoilt until a key frame decodes cleanly: they fail too, as do those the
    // decoder dropped (see aheadAfterDamage). Failed ones are noted in `failed`.
    bool keepReceived() {
        const int64_t pts = timestampOf(ahead.get());
        aheadIndex = pts == AV_NOPTS_VALUE ? currentIndex + 1 : indexOf(pts);
        const bool packetReported = reported.erase(aheadIndex) > 0;
        const bool reportedBad = !takeAvLogErrorOf(decoder.get()).empty() || packetReported;
        const bool bad = (ahead->flags & AV_FRAME_FLAG_CORRUPT) || ahead->decode_error_flags || reportedBad;
        aheadAfterDamage = !damageAt.empty() && *damageAt.begin() < aheadIndex;
        // Damage before a key frame (also B-frames before the one sought) spoils nothing after it.
        if (!bad && isKeyFrame(ahead.get())) damageAt.erase(damageAt.begin(), damageAt.lower_bound(aheadIndex));
        if (bad || (!damageAt.empty() && *damageAt.begin() <= aheadIndex)) {
            failed.insert(aheadIndex);
            damageAt.insert(aheadIndex);
            av_frame_unref(ahead.get());
            aheadIndex = -1;
            return false;
        }
        return true;
    }

    // The stream's next packet to the decoder, or the end of the stream; false
    // once there is nothing more to send.
    bool sendNextPacket() {
        if (draining) return false;
        for (;;) {
            const int r = av_read_frame(input.get(), packet.get());
            if (r == AVERROR_EOF) {
                draining = true;
                avcodec_send_packet(decoder.get(), nullptr);
                return true;
            }
            if (r < 0) fail("cannot read", r);
            if (packet->stream_index == stream) break;
            av_packet_unref(packet.get());
        }
        const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (firstDts == AV_NOPTS_VALUE) firstDts = packet->dts != AV_NOPTS_VALUE ? packet->dts : pts;
        const long long index = pts == AV_NOPTS_VALUE ? currentIndex + 1 : indexOf(pts);
        const int r = avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
        if (r < 0 && r != AVERROR(EAGAIN)) {
            takeAvLogError();
            failed.insert(index);
            damageAt.insert(index);
        }
        if (!takeAvLogErrorOf(decoder.get()).empty()) {
            reported.insert(index);
            damageAt.insert(index);
        }
        return true;
    }

    // Decodes the next good frame into `ahead`; false at the end of the file.
    // As FFmpeg's own examples do: frames are received until the decoder wants
    // a packet, then it is sent one.
    bool decodeAhead() {
        for (;;) {
            const int r = avcodec_receive_frame(decoder.get(), ahead.get());
            if (r == 0) {
                if (keepReceived()) return true;
                continue;
            }
            if (r == AVERROR_EOF) break;
            if (r != AVERROR(EAGAIN)) fail("cannot decode a frame of", r);
            if (!sendNextPacket()) break;
        }
        endReached = true;
        return false;
    }

    void advance() {
        av_frame_unref(current.get());
        av_frame_move_ref(current.get(), ahead.get());
        currentIndex = aheadIndex;
        currentImage.reset();
        aheadIndex = -1;
    }

    int64_t startTarget() const { return firstDts != AV_NOPTS_VALUE ? std::min(startPts, firstDts) : startPts; }

    void seekTo(long long index) {
        // Some files' indexes name a key frame after the time asked for: step back
        // until the first frame decoded is at or before the target.
        double backSeconds = 0;
        for (;;) {
            int64_t target = ptsOf(index) - int64_t(backSeconds / av_q2d(timeBase));
            const bool fromStart = target <= startPts;
            if (fromStart) target = startTarget();
            int r = av_seek_frame(input.get(), stream, target, AVSEEK_FLAG_BACKWARD);
            if (r < 0 && fromStart) r = avformat_seek_file(input.get(), stream, INT64_MIN, target, target, 0);
            if (r < 0) fail("cannot seek in", r);
            ++seeks;
            avcodec_flush_buffers(decoder.get());
            av_frame_unref(current.get());
            av_frame_unref(ahead.get());
            currentIndex = aheadIndex = -1;
            currentImage.reset();
            draining = endReached = false;
            failed.clear();
            reported.clear();
            damageAt.clear();
            aheadAfterDamage = false;
            takeAvLogErrorOf(decoder.get());
            if (!decodeAhead()) return;
            if (aheadIndex <= index || fromStart) return;
            backSeconds = backSeconds == 0 ? 1 : backSeconds * 2;
        }
    }

    // A key frame lies between the current frame and `index`, far enough ahead
    // that seeking beats decoding every frame on the way.
    bool worthSeekingAhead(long long index) const {
        const long long gap = index - currentIndex;
        if (gap <= std::max<long long>(16, std::llround(info.rate.value()))) return false;
        AVStream* st = input->streams[stream];
        const int entry = av_index_search_timestamp(st, ptsOf(index), AVSEEK_FLAG_BACKWARD);
        if (entry < 0) return false;
        const AVIndexEntry* e = avformat_index_get_entry(st, entry);
        return e && e->timestamp > ptsOf(currentIndex + 1);
    }

    vhost::ImagePtr imageOfCurrent() {
        if (currentImage) return currentImage;
        const AVFrame* f = current.get();
        if (f->width != info.width || f->height != info.height)
            fail("frame " + std::to_string(currentIndex) + " changes size to " + std::to_string(f->width) + " x " +
                 std::to_string(f->height) + " in");
        std::vector<uint8_t> rgba(size_t(f->width) * size_t(f->height) * 4);
        toRgba.convert(f, rgba.data());
        auto image = std::make_shared<vhost::Image>(f->width, f->height);
        for (size_t i = 0; i < image->pixels.size(); ++i) {
            const uint8_t* p = &rgba[i * 4];
            const unsigned a = p[3];
            auto times = [a](unsigned c) { return uint8_t((c * a + 127u) / 255u); };
            image->pixels[i] = PF_Pixel{p[3], times(p[0]), times(p[1]), times(p[2])};
        }
        currentImage = image;
        return currentImage;
    }
};

namespace {

std::string notRegularFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "is a directory";
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    return "";
}

const AVCodec* decoderFor(const AVStream* stream) {
    // FFmpeg's own VP9 decoder drops the alpha a webm carries beside the colour.
    if (stream->codecpar->codec_id == AV_CODEC_ID_VP9) {
        const AVDictionaryEntry* alpha = av_dict_get(stream->metadata, "alpha_mode", nullptr, 0);
        if (alpha && std::string(alpha->value) == "1")
            if (const AVCodec* vpx = avcodec_find_decoder_by_name("libvpx-vp9")) return vpx;
    }
    return avcodec_find_decoder(stream->codecpar->codec_id);
}

long long headerFrameCount(const AVFormatContext* input, const AVStream* st, Rate rate) {
    if (st->nb_frames > 0) return st->nb_frames;
    if (st->duration > 0 && st->duration != AV_NOPTS_VALUE)
        return std::llround(double(st->duration) * av_q2d(st->time_base) * rate.value());
    if (input->duration > 0 && input->duration != AV_NOPTS_VALUE)
        return std::llround(double(input->duration) / AV_TIME_BASE * rate.value());
    return -1;
}

}  // namespace

VideoReader::VideoReader(const std::string& path) : s_(std::make_unique<State>()) {
    captureAvLog();
    takeAvLogError();
    State& s = *s_;
    s.info.path = path;
    if (!s.packet || !s.current || !s.ahead) throw VideoError("out of memory opening " + path);

    // Opening a FIFO or a device would wait on it, before FFmpeg could say no.
    if (const std::string problem = notRegularFile(path); !problem.empty())
        throw VideoError("cannot open video " + path + ": " + problem);
    // The name is a file's, whatever it looks like: "file:" keeps a "http://" or
    // "concat:" in it from choosing a protocol, and the whitelist keeps the
    // demuxers (playlists, references) from reaching anything but files.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = nullptr;
    int r = avformat_open_input(&raw, ("file:" + path).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (r < 0) s.fail("cannot open video", r);
    s.input.reset(raw);
    if ((r = avformat_find_stream_info(raw, nullptr)) < 0) s.fail("cannot read the streams of", r);
    s.stream = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (s.stream < 0) s.fail("no video stream in");
    AVStream* st = raw->streams[s.stream];
    s.timeBase = st->time_base;

    const AVCodec* codec = decoderFor(st);
    if (!codec) s.fail(std::string("no decoder for ") + avcodec_get_name(st->codecpar->codec_id) + " video in");
    s.decoder.reset(avcodec_alloc_context3(codec));
    if (!s.decoder) s.fail("out of memory opening");
    if ((r = avcodec_parameters_to_context(s.decoder.get(), st->codecpar)) < 0) s.fail("cannot set up the decoder for", r);
    s.decoder->pkt_timebase = st->time_base;
    // One thread: shots run one decoder in each worker process, which is forked
    // from the one that opened the file (threads do not survive a fork); and with
    // frame threads a decoding error would surface frames later, no longer
    // pinned on the frame that failed.
    s.decoder->thread_count = 1;
    s.decoder->err_recognition |= AV_EF_CRCCHECK;
    if ((r = avcodec_open2(s.decoder.get(), codec, nullptr)) < 0) s.fail("cannot open the decoder for", r);
    takeAvLogErrorOf(s.decoder.get());  // what a freed decoder at this address logged is not this one's

    const AVRational guessed = av_guess_frame_rate(raw, st, nullptr);
    if (guessed.num <= 0 || guessed.den <= 0) s.fail("no frame rate in");
    s.info.rate = Rate{guessed.num, guessed.den};
    s.info.container = raw->iformat->name;
    s.info.codec = codec->name;
    s.info.width = st->codecpar->width;
    s.info.height = st->codecpar->height;

    // Decoding the first frame here turns away truncated and undecodable files
    // before anything renders, and gives the pixel format the file really holds.
    s.startPts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    if (!s.decodeAhead()) {
        if (!s.failed.empty()) s.fail("cannot decode the first frame of");
        s.fail("no frames in");
    }
    const int64_t firstPts = State::timestampOf(s.ahead.get());
    if (firstPts != AV_NOPTS_VALUE) {
        s.startPts = firstPts;
        s.aheadIndex = 0;
    }
    s.advance();
    s.info.startSeconds = double(s.startPts) * av_q2d(s.timeBase);
    s.info.width = s.current->width;
    s.info.height = s.current->height;
    const auto format = AVPixelFormat(s.current->format);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    s.info.pixelFormat = desc ? desc->name : "unknown";
    s.info.alpha = desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA);
    s.info.frameCount = headerFrameCount(raw, st, s.info.rate);
    s.info.frameCountExact = st->nb_frames > 0;
    if (s.info.width <= 0 || s.info.height <= 0) s.fail("no picture size in");
}

VideoReader::~VideoReader() = default;

const VideoInfo& VideoReader::info() const { return s_->info; }

long long VideoReader::countFrames() {
    State& s = *s_;
    if (s.info.frameCountExact) return s.info.frameCount;
    const long long keep = s.currentIndex;
    const int64_t start = s.startTarget();
    int r = av_seek_frame(s.input.get(), s.stream, start, AVSEEK_FLAG_BACKWARD);
    if (r < 0) r = avformat_seek_file(s.input.get(), s.stream, INT64_MIN, start, start, 0);
    if (r < 0) s.fail("cannot seek in", r);
    long long count = 0;
    while ((r = av_read_frame(s.input.get(), s.packet.get())) >= 0) {
        if (s.packet->stream_index == s.stream) ++count;
        av_packet_unref(s.packet.get());
    }
    if (r != AVERROR_EOF) s.fail("cannot read", r);
    s.info.frameCount = count;
    s.info.frameCountExact = true;
    s.seekTo(std::max(0LL, keep));  // the decoder where it was
    if (keep >= 0) frame(keep);
    return count;
}

int VideoReader::seeks() const { return s_->seeks; }

vhost::ImagePtr VideoReader::frame(long long index) {
    State& s = *s_;
    const std::string name = "frame " + std::to_string(index);
    if (index < 0) throw VideoError(name + " is before the first frame of " + s.info.path);
    if (s.endReached && s.aheadIndex < 0 && index > s.currentIndex && s.currentIndex >= 0)
        throw VideoError(name + " is past the end of " + s.info.path + " (frames 0 to " +
                         std::to_string(s.currentIndex) + ")");
    if (s.currentIndex != index) {
        if (s.currentIndex < 0 || index < s.currentIndex || s.worthSeekingAhead(index)) s.seekTo(index);
        while (s.aheadIndex >= 0 || s.decodeAhead()) {
            if (s.aheadIndex > index) break;
            s.advance();
            if (s.currentIndex == index) break;
        }
    }
    if (s.currentIndex < 0) {
        if (!s.failed.empty()) s.fail("cannot decode " + name + " of");
        throw VideoError(name + " is not in " + s.info.path);
    }
    // A frame that failed between the one decoded and the one asked for would
    // have been the one shown: fail rather than show the one before it.
    const auto failedOnTheWay = s.failed.upper_bound(s.currentIndex);
    if (failedOnTheWay != s.failed.end() && *failedOnTheWay <= index)
        s.fail("cannot decode frame " + std::to_string(std::min(index, *std::prev(s.failed.upper_bound(index)))) + " of");
    // Nor the one before a frame the decoder dropped after damage (a held frame
    // of a file with gaps in its times is shown as it is).
    if (index > s.currentIndex && index < s.aheadIndex && s.aheadAfterDamage) s.fail("cannot decode " + name + " of");
    if (s.endReached && s.aheadIndex < 0 && index > s.currentIndex) {
        s.info.frameCount = s.currentIndex + 1;
        throw VideoError(name + " is past the end of " + s.info.path + " (frames 0 to " +
                         std::to_string(s.currentIndex) + ")");
    }
    return s.imageOfCurrent();
}

std::string videoSupportSummary() {
    std::string text = "video         FFmpeg libavformat " AV_STRINGIFY(LIBAVFORMAT_VERSION) ", libavcodec " AV_STRINGIFY(
        LIBAVCODEC_VERSION) ", libswscale " AV_STRINGIFY(LIBSWSCALE_VERSION) "\n";
    auto present = [](const std::vector<const char*>& names, auto find) {
        std::string list;
        for (const char* n : names)
            if (find(n)) list += (list.empty() ? "" : ", ") + std::string(n);
        return list;
    };
    int demuxers = 0, decoders = 0;
    void* at = nullptr;
    while (av_demuxer_iterate(&at)) ++demuxers;
    at = nullptr;
    while (const AVCodec* c = av_codec_iterate(&at))
        if (av_codec_is_decoder(c) && c->type == AVMEDIA_TYPE_VIDEO) ++decoders;
    text += "  reads       " +
            present({"mov", "matroska", "avi", "mxf", "mpegts", "flv", "ogg", "image2"},
                    [](const char* n) { return av_find_input_format(n) != nullptr; }) +
            " (" + std::to_string(demuxers) + " containers in all)\n";
    text += "              " +
            present({"h264", "hevc", "prores", "vp9", "libvpx-vp9", "vp8", "av1", "dnxhd", "png", "qtrle", "mjpeg",
                     "ffv1", "mpeg2video", "mpeg4"},
                    [](const char* n) { return avcodec_find_decoder_by_name(n) != nullptr; }) +
            " (" + std::to_string(decoders) + " video decoders in all)\n";
    auto has = [](const char* encoder) { return avcodec_find_encoder_by_name(encoder) != nullptr; };
    text += std::string("  writes      .mp4 H.264 yuv420p (libx264") + (has("libx264") ? "" : ", missing") +
            "), .mov ProRes 4444 with alpha (prores_ks" + (has("prores_ks") ? "" : ", missing") +
            "), .webm VP9 with alpha (libvpx-vp9" + (has("libvpx-vp9") ? "" : ", missing") + ")\n";
    return text;
}

}  // namespace vmedia
