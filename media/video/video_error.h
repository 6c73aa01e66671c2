#pragma once

#include <stdexcept>

namespace vmedia {

// A video that cannot be opened, decoded or written; the message names the file.
struct VideoError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace vmedia
