// How a shot ends without success, besides a bad composition file
// (CompositionError): options or files the user gave that cannot work
// (ShotInputError), or the plug-in or the system failing (ShotError). Kinds of
// the host side's pair, kept apart where a caller words them differently.
#pragma once

#include "errors/errors.h"

namespace vshot {

struct ShotInputError : verrors::BadInput {
    using verrors::BadInput::BadInput;
};

struct ShotError : verrors::Failure {
    using verrors::Failure::Failure;
};

}  // namespace vshot
