// The two ways host-side work ends without success, whichever folder it fails
// in: what the user gave cannot work (BadInput: exit status 2), or the plug-in,
// the scheduler or the system failed (Failure: exit status 1). A folder may name
// a kind of its own, derived from one of these, where its callers tell it apart.
#pragma once

#include <stdexcept>

namespace verrors {

struct BadInput : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace verrors
