// Which exit status an error ends a command with, in one place: bad input
// (the user's, the composition's, a picture's) is 2, anything else 1.
#pragma once

#include <exception>
#include <ostream>

namespace vcli {

enum ExitStatus { kExitOk = 0, kExitFailure = 1, kExitBadInput = 2, kExitInterrupted = 130 };

// Prints "voxtera: MESSAGE" and gives the status for the error being handled.
int exitStatusOf(const std::exception& error, std::ostream& err);

}  // namespace vcli
