/*
 * Turns the render command's options into a shot request for a composition file and renders it
 * with a report on the terminal. renderComposition refuses layer pictures first, then shotRequest
 * copies the options and renderShotOnTerminal runs the result.
 */
#include "cli/render_hook.h"

#include <unistd.h>

#include "cli/cli_error.h"
#include "cli/terminal_report.h"
#include "shot/shot_command.h"
#include "shot/text_match.h"

namespace vcli {

// The length test comes first because substr would throw on a shorter path. Case does not matter,
// so "shot.JSON" matches too.
bool isCompositionFile(const std::string& path) {
    return path.size() >= 5 && vshot::sameIgnoringCase(path.substr(path.size() - 5), ".json");
}

// --progress forces the status line when stderr is redirected, but only a terminal has it redrawn
// in place.
int renderShotOnTerminal(const vshot::ShotRequest& request) {
    const bool terminal = ::isatty(STDERR_FILENO) != 0;
    TerminalReport report(request.progress || terminal, terminal);
    return vshot::renderShot(request, report);
}

// Copies field by field; a member not assigned here keeps the default of ShotRequest.
vshot::ShotRequest shotRequest(const std::string& pluginPath, const RenderOptions& options) {
    vshot::ShotRequest shot;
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
    shot.pngCompression = options.pngCompression;
    shot.crf = options.crf;
    shot.preset = options.preset;
    shot.strict = options.strict;
    shot.settings = options.settings;
    shot.sets = options.sets;
    shot.fit = options.fit;
    return shot;
}

int renderComposition(const std::string& pluginPath, const RenderOptions& options) {
    if (!options.sourceLayer.empty() || !options.driverLayer.empty())
        throw BadInput("--source-layer and --driver-layer apply to a single picture; a composition file names "
                       "the effect's layers itself");
    return renderShotOnTerminal(shotRequest(pluginPath, options));
}

}  // namespace vcli
