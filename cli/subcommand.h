// One subcommand of `voxtera`: each is declared on the app by its own file and
// run by main() when the command line chose it; main() maps what it throws to
// an exit status (cli/exit_status.h).
#pragma once

#include <functional>
#include <string>

#include <CLI/CLI.hpp>

namespace vcli {

// What the subcommands share: the plug-in to load, an option of the app and of
// each subcommand, so it may come before or after the subcommand's name.
struct CommandContext {
    std::string pluginPath;
};

extern const char* const kPluginHelp;
extern const char* const kSetHelp;

struct Subcommand {
    CLI::App* command = nullptr;  // nullptr: not in this build
    std::function<int()> run;
};

Subcommand addInfoCommand(CLI::App& app, CommandContext& context);
Subcommand addParamsCommand(CLI::App& app, CommandContext& context);
Subcommand addRenderCommand(CLI::App& app, CommandContext& context);
Subcommand addEncodeCommand(CLI::App& app, CommandContext& context);
Subcommand addFarmSubcommand(CLI::App& app, CommandContext& context);
Subcommand addStudioCommand(CLI::App& app, CommandContext& context);  // POSIX builds with the studio
Subcommand addFrameWorkerCommand(CLI::App& app, CommandContext& context);  // POSIX builds with the studio

}  // namespace vcli
