// `voxtera render INPUT -o OUT`: one image in, the effect's frame out as a PNG
// (or a one-frame video); a composition file or a video clip in, every frame out.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vcli {

struct RenderOptions {
    std::string input;
    std::string output;
    std::vector<std::string> sets;
    int downsample = 1;
    std::string sourceLayer;  // "" for none
    std::string driverLayer;
    bool premultiplied = false;
    std::optional<std::string> background;
    bool progress = false;  // also shown when stderr is a terminal
    std::string settings;   // a look read before the --set values; "" for none
    bool fit = false;       // frame the layer with the effect's own camera
    bool strict = false;    // settings without effect are refused (exit 2) instead of warned of
    // Composition files (.json) only:
    std::string frames;  // "A", "A-B" or "A-BxSTEP"; "" for every frame
    int jobs = 1;
    bool skipExisting = false;
    // Outputs:
    int pngCompression = 1;  // 0 (none) to 9
    int crf = 18;            // video outputs: libx264 / VP9 constant quality
    std::string preset = "medium";
    // The studio's shot: the shot's events as typed lines on this descriptor, in
    // place of the terminal's report; -1 for the terminal.
    int eventsFd = -1;
};

int runRender(const std::string& pluginPath, const RenderOptions& options);

}  // namespace vcli
