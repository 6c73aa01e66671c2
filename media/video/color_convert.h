// Colour conversion between a video's own pixel format and 8-bit RGBA through
// libswscale, with the matrix and range the file carries.
#pragma once

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "media/video/av_owners.h"

namespace vmedia {

// The libswscale matrix for a tagged colour space; untagged video is BT.709 when
// it is HD (height 720 or more, or width 1280 or more) and BT.601 otherwise, as
// players assume.
int swsMatrixFor(AVColorSpace space, int width, int height);
// Full range for JPEG-tagged video and the yuvj formats, limited otherwise.
bool isFullRange(AVColorRange range, AVPixelFormat format);

// A scaler from `frame`'s format to 8-bit RGBA at the same size, reused while the
// format, size and tags stay the same.
class ToRgba {
public:
    // `rgba` holds frame->width * frame->height * 4 bytes.
    void convert(const AVFrame* frame, uint8_t* rgba);

private:
    ScalerOwner scaler_;
    int width_ = 0, height_ = 0, format_ = -1, matrix_ = -1;
    bool fullRange_ = false;
};

}  // namespace vmedia
