#include "cli/clip_render.h"

#include <iostream>

#include "cli/cli_error.h"
#include "cli/fit_hint.h"
#include "cli/params_command.h"
#include "cli/terminal_shot.h"
#include "cli/typed_settings.h"
#include "composition/input_compositions.h"
#include "shot/shot_command.h"

namespace vcli {

int renderClip(const std::string& pluginPath, const RenderOptions& options) {
    if (!options.sourceLayer.empty() || !options.driverLayer.empty())
        throw BadInput("--source-layer and --driver-layer apply to a single picture; a clip is its own source");
    const vshot::Look look = readLookOption(options.settings);
    vshot::ShotRequest shot = shotRequest(pluginPath, options);
    shot.typedSettings = typedSettings(look, options.settings, parseSetArguments(options.sets), "");
    shot.make = [input = options.input, hint = !options.fit && !look.fit](vmedia::FootageCache& footage) {
        vshot::CompositionModel clip = vshot::clipComposition(input, footage);
        if (hint) hintFit(input, clip.width, clip.height, std::cerr);
        return clip;
    };
    return renderShotOnTerminal(shot, options.eventsFd);
}

}  // namespace vcli
