// Where a rendered frame goes, chosen by the output's name, so no caller
// branches on the kind: "-" is a PNG on standard output, a video name one
// video file, any other name a PNG file written whole or not at all.
#pragma once

#include <memory>
#include <string>

#include "media/image_io.h"
#include "media/video_files.h"

namespace vmedia {

struct FrameSinkSettings {
    int pngCompression = kDefaultPngCompression;
    VideoSettings video;
    double videoRate = 25;  // frames a second of a video
};

class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual void write(const RgbaImage& frame) = 0;
    // A host's frame written as `form` (filePixels): a PNG converts it as it
    // deflates, so a large frame is never copied whole.
    virtual void writeFrame(const vhost::Image& frame, PixelForm form, Rgb background) {
        write(filePixels(frame, form, background));
    }
    // Completes the output; one destroyed unfinished leaves no video behind.
    virtual void finish() = 0;
};

// WriteError (or the video writer's errors) when the output cannot be written.
std::unique_ptr<FrameSink> openFrameSink(const std::string& output, int width, int height,
                                         const FrameSinkSettings& settings);

}  // namespace vmedia
