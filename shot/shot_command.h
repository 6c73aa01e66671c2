// A composition file rendered frame by frame through the plug-in into numbered
// files (`voxtera render COMP.json -o out/frame_####.png` is one front end), or
// into one video file (-o shot.mp4).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shot/composition_model.h"
#include "shot/input_clash.h"

namespace vshot {

struct ShotOptions {
    std::string composition;  // the .json file
    // A composition made by the front end (a clip rendered as its own layer);
    // when set, `composition` only names it in messages.
    std::shared_ptr<const CompositionFile> prepared;
    std::string output;       // "####" stands for the frame number
    // Files the front end read besides the composition and its footage (a look),
    // which the output must not be.
    std::vector<ShotInput> otherInputs;
    std::string frames;       // "A", "A-B" or "A-BxSTEP"; empty: every frame
    int downsample = 1;
    int jobs = 1;
    bool skipExisting = false;
    bool progress = false;  // also shown when stderr is a terminal
    bool premultiplied = false;
    std::optional<std::string> background;
    std::string pluginPath;
    int pngCompression = 1;  // 0-9
    int crf = 18;            // video outputs
    std::string preset = "medium";
    // Effect values that would do nothing are told here, one line each; with
    // `strict` they refuse the shot (ShotInputError) before anything renders.
    std::function<void(const std::string&)> warn;
    bool strict = false;
};

// Exit status of a shot after rendering.
enum ShotStatus { kShotDone = 0, kShotFrameFailed = 1, kShotInterrupted = 130 };

struct ShotPlan;
// The checks `renderShot` makes before anything renders (options, the file, its
// footage, the plug-in's presence); ShotInputError names what is wrong.
ShotPlan planShot(const ShotOptions& options);

// Throws ShotInputError for bad options or a bad composition file, before
// anything renders; otherwise renders and returns a ShotStatus.
int renderShot(const ShotOptions& options);

}  // namespace vshot
