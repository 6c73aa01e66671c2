/*
 * Turns decoded frames into RGBA through a cached libswscale context. Each call first settles the
 * matrix and range from the frame's tags, rebuilds the context only if something differs from the
 * last one, then converts the whole frame at once. The cached fields describe the context being
 * held, so one converter must not serve two threads at a time.
 */
#include "media/video/color_convert.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "media/video/video_error.h"

namespace vmedia {

int swsMatrixFor(AVColorSpace space, int width, int height) {
    switch (space) {
        case AVCOL_SPC_BT709: return SWS_CS_ITU709;
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M: return SWS_CS_ITU601;
        case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
        case AVCOL_SPC_FCC: return SWS_CS_FCC;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
        // Any other tag is judged by size: 1280 x 536 counts as HD by its width, while 720 x 576
        // gets BT.601.
        default: return height >= 720 || width >= 1280 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

bool isFullRange(AVColorRange range, AVPixelFormat format) {
    // An explicit range tag wins over the pixel format.
    if (range == AVCOL_RANGE_JPEG) return true;
    if (range == AVCOL_RANGE_MPEG) return false;
    switch (format) {
        case AV_PIX_FMT_YUVJ420P:
        case AV_PIX_FMT_YUVJ422P:
        case AV_PIX_FMT_YUVJ444P:
        case AV_PIX_FMT_YUVJ440P:
        case AV_PIX_FMT_YUVJ411P: return true;
        default: return false;
    }
}

void ToRgba::convert(const AVFrame* frame, uint8_t* rgba) {
    const auto format = AVPixelFormat(frame->format);
    const int matrix = swsMatrixFor(frame->colorspace, frame->width, frame->height);
    const bool fullRange = isFullRange(frame->color_range, format);
    if (!scaler_ || frame->width != width_ || frame->height != height_ || frame->format != format_ ||
        matrix != matrix_ || fullRange != fullRange_) {
        // Same size both sides: only the colour changes, so ask for accuracy.
        scaler_.reset(sws_getContext(frame->width, frame->height, format, frame->width, frame->height,
                                     AV_PIX_FMT_RGBA, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                     nullptr, nullptr, nullptr));
        // The cached fields are still the old ones here, but the empty scaler_ makes the next call
        // try again.
        if (!scaler_) {
            const char* name = av_get_pix_fmt_name(format);
            throw VideoError(std::string("no conversion from pixel format ") + (name ? name : "unknown") +
                             " to RGBA");
        }
        // The output range is 1 because the RGBA is full range. Brightness 0 and 1 << 16 (1.0 in
        // 16.16 fixed point) for contrast and saturation change nothing.
        const int* coefficients = sws_getCoefficients(matrix);
        sws_setColorspaceDetails(scaler_.get(), coefficients, fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16,
                                 1 << 16);
        width_ = frame->width;
        height_ = frame->height;
        format_ = frame->format;
        matrix_ = matrix;
        fullRange_ = fullRange;
    }
    // RGBA is packed into one plane without row padding, so a 1920-pixel row takes 7680 bytes.
    uint8_t* planes[4] = {rgba, nullptr, nullptr, nullptr};
    int strides[4] = {frame->width * 4, 0, 0, 0};
    sws_scale(scaler_.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
}

}  // namespace vmedia
