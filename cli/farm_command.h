// The `voxtera farm` subcommands on the command line.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

#include "farm/farm_actions.h"

namespace vcli {

struct FarmCommand {
    CLI::App* farm = nullptr;
    CLI::App *submit = nullptr, *status = nullptr, *resume = nullptr, *cancel = nullptr, *finish = nullptr,
             *checkPlugin = nullptr;
    vfarm::SubmitOptions submitOptions;
    std::string job;
    bool json = false;
    long expectedVersion = 0;
};

// Registers `farm` and its subcommands on `app`; `command` must outlive parsing.
void addFarmCommand(CLI::App& app, FarmCommand& command);
// The exit status; bad input or failure thrown, as the other commands.
int runFarmCommand(const FarmCommand& command, const std::string& pluginPath);

}  // namespace vcli
