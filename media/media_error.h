// The two ways media work fails: a picture that cannot be read is the user's
// input (bad input); a file that cannot be written or encoded is the system
// failing. Kinds of the host side's pair, kept apart because callers add the
// place of a picture they could not read.
#pragma once

#include "errors/errors.h"

namespace vmedia {

struct ReadError : verrors::BadInput {
    using verrors::BadInput::BadInput;
};

struct WriteError : verrors::Failure {
    using verrors::Failure::Failure;
};

}  // namespace vmedia
