// How a farm command ends without success: what the user gave cannot work
// (FarmInputError), or the scheduler or the system failed (FarmError). Front ends
// map them to their own statuses.
#pragma once

#include <stdexcept>

namespace vfarm {

struct FarmInputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct FarmError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace vfarm
