// Everything one shot render is asked for, as a plain value: what every front
// end fills in (the command line, the farm's tasks) and the batch entry takes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "composition/composition_model.h"
#include "composition/input_clash.h"
#include "media/footage_cache.h"
#include "media/png/png_file.h"

namespace vshot {

struct ShotRequest {
    std::string composition;  // the .json file (or the clip a prepared composition was made of)
    // A composition made by the front end (a clip rendered as its own layer);
    // when set, `composition` only names it in messages.
    std::shared_ptr<const CompositionModel> prepared;
    // Footage the front end opened already (the clip it measured), so the shot
    // opens it once; null: the shot opens everything itself.
    std::shared_ptr<vmedia::FootageCache> footage;
    std::string output;  // "####" stands for the frame number
    // Files the front end read besides the composition and its footage (a look),
    // which the output must not be.
    std::vector<ShotInput> otherInputs;
    // Constant values over the composition's own: a look's (a file), then the
    // --set texts ("KEY=VALUE"); `fit` frames the effect layer (session/constant_values.h).
    std::string settings;
    std::vector<std::string> sets;
    bool fit = false;
    std::string frames;  // "A", "A-B" or "A-BxSTEP"; empty: every frame
    int downsample = 1;
    int jobs = 1;
    bool skipExisting = false;
    bool progress = false;  // also shown when stderr is a terminal
    bool premultiplied = false;
    std::optional<std::string> background;
    std::string pluginPath;
    int pngCompression = vmedia::kDefaultPngCompression;  // 0-9
    int crf = 18;                                         // video outputs
    std::string preset = "medium";
    // Effect values that would do nothing refuse the shot (ShotInputError)
    // before anything renders, instead of being warned of.
    bool strict = false;

    // The `voxtera render` arguments that ask for this shot, from INPUT on
    // (the plug-in is the command's own option, given before `render`). Only
    // what differs from the defaults is written, so a command line reads as typed.
    std::vector<std::string> toArgs() const;
};

}  // namespace vshot
