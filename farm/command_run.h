// Runs a program with an argument vector (never through a shell) and collects
// what it printed, for the scheduler's client tools.
#pragma once

#include <string>
#include <vector>

namespace vfarm {

struct CommandResult {
    int status = -1;  // exit status; 128 + n after signal n
    std::string out, err;
};

// `input` goes to the program's standard input. Throws FarmError when
// the program cannot be started (naming it and why).
CommandResult runCommand(const std::vector<std::string>& argv, const std::string& input = "");

// The command line as one readable string, for messages and logs.
std::string commandText(const std::vector<std::string>& argv);

}  // namespace vfarm
