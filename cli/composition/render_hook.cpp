/*
 * Recognises a composition file by its ending and carries the general render options over to the
 * composition command. Options that would set values or layers are rejected, not ignored, before
 * any work starts.
 */
#include "cli/composition/render_hook.h"

#include "cli/cli_error.h"
#include "cli/composition/shot_command.h"
#include "cli/text_match.h"

namespace comp {

bool isCompositionFile(const std::string& path) {
    // The length test comes first, since size() - 5 would wrap around for a shorter path.
    return path.size() >= 5 && vcli::sameIgnoringCase(path.substr(path.size() - 5), ".json");
}

int renderComposition(const std::string& pluginPath, const vcli::RenderOptions& options) {
    if (!options.sets.empty() || !options.sourceLayer.empty() || !options.driverLayer.empty())
        throw vcli::BadInput("--set, --source-layer and --driver-layer apply to a single picture; a composition "
                             "file gives the effect's values and layers itself");
    ShotOptions shot;
    shot.composition = options.input;
    shot.output = options.output;
    shot.frames = options.frames;
    shot.downsample = options.downsample;
    shot.jobs = options.jobs;
    shot.skipExisting = options.skipExisting;
    shot.progress = options.progress;
    shot.premultiplied = options.premultiplied;
    shot.background = options.background;
    shot.pluginPath = pluginPath;
    return renderCompositionCommand(shot);
}

}  // namespace comp
