// How a command ends, mapped to exit status in main(): the user's input was
// wrong (2), or the plug-in or the system failed (1), as the host side's pair.
#pragma once

#include <string>

#include "errors/errors.h"

namespace vcli {

enum ExitStatus { kExitOk = 0, kExitFailure = 1, kExitBadInput = 2, kExitInterrupted = 130 };

using BadInput = verrors::BadInput;
using CommandFailed = verrors::Failure;

}  // namespace vcli
