// The two ways media work fails: a picture that cannot be read is the user's
// input (a front end reports it as bad input); a file that cannot be written or
// encoded is the system failing.
#pragma once

#include <stdexcept>

namespace vmedia {

struct ReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct WriteError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace vmedia
