// Runs the built `voxtera` executable and collects what it printed.
#pragma once

#include <string>
#include <vector>

struct RunResult {
    int status = -1;  // exit status, or -1 when it did not exit normally
    std::string out, err;
};

RunResult runVoxtera(const std::vector<std::string>& args);
// The same for another copy of the command.
RunResult runCommand(const std::string& exe, const std::vector<std::string>& args);
