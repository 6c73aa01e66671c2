// Everything one shot render is asked for, as a plain value: what every front
// end fills in (the command line, the farm's tasks) and the batch entry takes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "composition/composition_model.h"
#include "composition/input_clash.h"
#include "composition/settings_check.h"
#include "media/footage_cache.h"
#include "media/png/png_file.h"

namespace vshot {

struct ShotRequest {
    std::string composition;  // the .json file (or the footage `make` makes a composition of)
    // Makes the composition of footage given alone (a picture, a clip rendered
    // as its own layer) through the shot's footage cache, when the shot opens
    // it: the footage is read while the plug-in loads. When set, `composition`
    // only names it in messages. Its errors are the front end's to word.
    std::function<CompositionModel(vmedia::FootageCache&)> make;
    std::string output;  // "####" stands for the frame number
    // Files the front end read besides the composition and its footage (a look,
    // the pictures a picture's composition was made of, named as the user gave
    // them), which the output must not be.
    std::vector<ShotInput> otherInputs;
    // Settings that do nothing are named as the user typed them (a picture's or
    // a clip's --set, look and driver layer); none: by their place in the file.
    std::optional<TypedSettings> typedSettings;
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
    double videoRate = 0;  // frames a second of a video output; 0: the composition's
    // Effect values that would do nothing refuse the shot (ShotInputError)
    // before anything renders, instead of being warned of.
    bool strict = false;

    // The `voxtera render` arguments that ask for this shot, from INPUT on
    // (the plug-in is the command's own option, given before `render`). Only
    // what differs from the defaults is written, so a command line reads as typed.
    std::vector<std::string> toArgs() const;
};

}  // namespace vshot
