// A mistyped option answered as a mistyped control is: with the options it is close to.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace vcli {

// After a parse that left arguments over: "voxtera render: unknown option --jbos;
// did you mean --jobs? (voxtera render --help lists every option)" for the first
// left-over option that is close to one of the subcommand's own (or its parents');
// empty where none is.
std::string optionGuess(const CLI::App& app);

}  // namespace vcli
