// `voxtera studio` on the command line (POSIX builds with the studio). The
// studio itself is libvoxtera_studio.so, opened only here.
#include <iostream>
#include <memory>

#include "cli/subcommand.h"
#include "errors/errors.h"
#include "host/beside_command.h"
#include "studio/studio_module.h"

namespace vcli {

namespace {

constexpr const char* kStudioModuleName = "libvoxtera_studio.so";

// Called only from the command's callback, so declaring the command or printing its help does not
// need the library. A null table means it could not be used, and problem then holds the reason
// that goes into the Failure.
const studio::StudioModule& studioModule() {
    std::string problem;
    const auto* module = vhost::moduleTable<studio::StudioModule>(kStudioModuleName, VOXTERA_STUDIO_ENTRY,
                                                                  studio::kStudioModuleVersion, "studio", problem);
    if (!module) throw verrors::Failure("the studio is not available: " + problem);
    return *module;
}

}  // namespace

// The options are shared with the callback because CLI11 writes into them after this function
// returns and the studio reads them later still.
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
    // The check accepts 0 to 256 inclusive, and 257 is refused during parsing. Without the option,
    // the member keeps its initial value.
    studioCmd->add_option("--workers", options->workers,
                          "Processes rendering the frames ahead of the one shown (default: one fewer than the cores; "
                          "0 renders them in the preview's own process)")
        ->check(CLI::Range(0, 256));
    return {studioCmd, [options, &context] {
                // Copied at run time, since --plugin is parsed only after the command is declared;
                // context must still exist then.
                options->pluginPath = context.pluginPath;
                return studioModule().run(*options, std::cout);
            }};
}

}  // namespace vcli
