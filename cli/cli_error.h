// The two ways a command ends without success, mapped to exit status in main():
// the user's input was wrong (2), or the plug-in or the system failed (1).
#pragma once

#include <stdexcept>
#include <string>

namespace vcli {

enum ExitStatus { kExitOk = 0, kExitFailure = 1, kExitBadInput = 2, kExitInterrupted = 130 };

struct BadInput : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct CommandFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace vcli
