// voxtera: the command line of the stand-in host. Loads the Voxtera plug-in the
// way a compositing host does and shows what it registers or renders.
#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "cli/option_guess.h"
#include "cli/subcommand.h"
#include "cli/version_command.h"
#include "host/process_memory.h"
#include "session/plugin_session.h"

int main(int argc, char** argv) {
    vhost::keepHeapBetweenFrames();
    CLI::App app{"voxtera: load the Voxtera effect plug-in in a stand-in compositing host and show what it "
                 "registers, or render a frame with it.\n"
                 "Exit status: 0 done, 1 the plug-in or the system failed, 2 bad input (usage, files, --set "
                 "values, a missing plug-in).",
                 "voxtera"};
    app.require_subcommand(0, 1);
    // Options are -x and --name on every platform: an argument starting with '/'
    // is a path (Wine and MSYS users write absolute paths so), never an option.
    app.allow_windows_style_options(false);
    vcli::CommandContext context{vshot::defaultPluginPath()};
    app.add_option("--plugin", context.pluginPath, vcli::kPluginHelp)->capture_default_str();
    bool version = false;
    app.add_flag("--version", version, "Print voxtera's version, then the plug-in's PiPL version and about text");

    // In the order --help lists them.
    std::vector<vcli::Subcommand> commands{vcli::addInfoCommand(app, context), vcli::addParamsCommand(app, context),
                                           vcli::addRenderCommand(app, context), vcli::addEncodeCommand(app, context),
                                           vcli::addFarmSubcommand(app, context)};
#ifdef VOXTERA_STUDIO
    commands.push_back(vcli::addStudioCommand(app, context));
    commands.push_back(vcli::addFrameWorkerCommand(app, context));
#endif

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const std::string guess = dynamic_cast<const CLI::ExtrasError*>(&e) ? vcli::optionGuess(app) : "";
        if (!guess.empty()) {
            std::cerr << guess << "\n";
            return vcli::kExitBadInput;
        }
        int status = app.exit(e);
        return status == 0 ? vcli::kExitOk : vcli::kExitBadInput;
    }

    if (!version && app.get_subcommands().empty()) {
        std::string names;
        for (const CLI::App* sub : app.get_subcommands([](const CLI::App* s) { return !s->get_group().empty(); }))
            names += (names.empty() ? "" : ", ") + sub->get_name();
        std::cerr << "voxtera: a subcommand is required: " << names << " (voxtera --help)\n";
        return vcli::kExitBadInput;
    }

    try {
        if (version) return vcli::runVersion(context.pluginPath, std::cout);
        for (const vcli::Subcommand& c : commands)
            if (c.command && *c.command) return c.run();
    } catch (const std::exception& e) {
        return vcli::exitStatusOf(e, std::cerr);
    }
    return vcli::kExitBadInput;
}
