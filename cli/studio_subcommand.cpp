// `voxtera studio` on the command line (POSIX builds with the studio).
#include <iostream>
#include <memory>

#include "cli/subcommand.h"
#include "studio/studio_command.h"

namespace vcli {

Subcommand addStudioCommand(CLI::App& app, CommandContext& context) {
    auto options = std::make_shared<studio::StudioOptions>();
    CLI::App* studioCmd = app.add_subcommand(
        "studio",
        "Serve a live panel for the effect on 127.0.0.1: the controls as the plug-in registers and hides them, the "
        "layers, cameras and lights, its preview at the current time, a time line with keys, undo, presets, Save "
        "and shot renders. Prints the URL to open (with this run's token); Ctrl-C stops it. INPUT is a composition "
        "file (.json), a picture, an image sequence (name_%04d.png) or a video (a one-layer composition of its "
        "size, rate and length); without INPUT the bundled example picture.");
    studioCmd->add_option("INPUT", options->input,
                          "A composition file (.json), a picture, an image sequence pattern or a video");
    studioCmd->add_option("--port", options->port, "The port to listen on (default: a free one)");
    studioCmd->add_flag("--open", options->open, "Start the desktop's browser on the URL");
    return {studioCmd, [options, &context] {
                options->pluginPath = context.pluginPath;
                return studio::runStudio(*options, std::cout);
            }};
}

}  // namespace vcli
