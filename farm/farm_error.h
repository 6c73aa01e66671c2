// How a farm command ends without success: what the user gave cannot work
// (FarmInputError), or the scheduler or the system failed (FarmError). Kinds of
// the host side's pair, kept apart because a job record's check adds the
// record's file to its own.
#pragma once

#include "errors/errors.h"

namespace vfarm {

struct FarmInputError : verrors::BadInput {
    using verrors::BadInput::BadInput;
};

struct FarmError : verrors::Failure {
    using verrors::Failure::Failure;
};

}  // namespace vfarm
