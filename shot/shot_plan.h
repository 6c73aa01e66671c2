// One shot to render: the checked composition, where each frame goes and how its
// pixels are written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "composition/color_parse.h"
#include "composition/composition_model.h"
#include "composition/footage.h"
#include "composition/json_locations.h"
#include "media/image_io.h"
#include "media/png/png_file.h"
#include "media/video_files.h"
#include "shot/output_pattern.h"

namespace vshot {

struct ShotPlan {
    CompositionModel file;
    JsonLocations locations;  // of the file's text, for messages; empty for a composition made in memory
    LayerFootage footage;     // the file's footage, opened
    std::string pluginPath;
    OutputPattern output;
    std::vector<int> frames;  // still to render, in order
    int downsample = 1;
    vmedia::PixelForm pixels = vmedia::PixelForm::Straight;
    vmedia::Rgb background;
    int pngCompression = vmedia::kDefaultPngCompression;
    // A video output: the frames go to `output` (hidden numbered PNGs beside it)
    // and from there, in order, into this file.
    std::string video;
    vmedia::VideoSettings videoSettings;
    double videoRate = 0;  // frames a second of the video
    // Claim each frame before rendering it (other processes share the folder).
    bool claimFrames = false;
};

// What happens to the frames of a shot, as the renderer reports it.
struct FrameEvents {
    virtual ~FrameEvents() = default;
    virtual void started(int frame) = 0;
    virtual void progress(int frame, long current, long total) = 0;
    virtual void written(int frame, const std::string& path) = 0;
    virtual void failed(int frame, const std::string& message) = 0;
    virtual void interrupted(int frame) = 0;  // the frame was stopped; no file written
    // Another process rendered the frame (or held it and wrote it while this one waited).
    virtual void renderedElsewhere(int frame) = 0;
    // The renderer could not start (plug-in missing or failing its set-up).
    virtual void unusable(const std::string& message) = 0;
};

}  // namespace vshot
