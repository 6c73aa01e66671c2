#include "cli/clip_render.h"

#include <iostream>
#include <memory>

#include "cli/cli_error.h"
#include "cli/fit_hint.h"
#include "cli/params_command.h"
#include "cli/render_hook.h"
#include "composition/input_compositions.h"
#include "shot/shot_command.h"

namespace vcli {

int renderClip(const std::string& pluginPath, const RenderOptions& options) {
    if (!options.sourceLayer.empty() || !options.driverLayer.empty())
        throw BadInput("--source-layer and --driver-layer apply to a single picture; a clip is its own source");
    auto footage = std::make_shared<vmedia::FootageCache>();
    auto clip = std::make_shared<const vshot::CompositionModel>(vshot::clipComposition(options.input, *footage));
    if (!options.fit && !readLookOption(options.settings).fit) hintFit(options.input, clip->width, clip->height, std::cerr);
    vshot::ShotRequest shot = shotRequest(pluginPath, options);
    shot.prepared = clip;
    shot.footage = footage;
    return renderShotOnTerminal(shot, options.eventsFd);
}

}  // namespace vcli
