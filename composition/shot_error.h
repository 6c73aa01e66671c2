// How a shot ends without success, besides a bad composition file
// (CompositionError): options or files the user gave that cannot work
// (ShotInputError), or the plug-in or the system failing (ShotError). Front ends
// map them to their own statuses.
#pragma once

#include <stdexcept>

namespace vshot {

struct ShotInputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ShotError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace vshot
