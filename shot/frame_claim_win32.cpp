// One process renders a shot on Windows (no worker processes), so a frame needs
// no claim there beyond the file's own presence.
#include <sys/stat.h>

#include "shot/frame_claim.h"

namespace vshot {

std::string claimPathFor(const std::string& framePath) { return framePath + ".claim"; }

FrameClaim::~FrameClaim() = default;
FrameClaim::FrameClaim(FrameClaim&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) {}
FrameClaim& FrameClaim::operator=(FrameClaim&& other) noexcept {
    path_ = std::move(other.path_);
    fd_ = other.fd_;
    return *this;
}
void FrameClaim::release() {}
bool FrameClaim::heldElsewhere(const std::string&) { return false; }
void FrameClaim::removeUnheld(const std::string&) {}

FrameClaim::Outcome FrameClaim::claim(const std::string& framePath, bool, FrameClaim&) {
    struct stat st {};
    return ::stat(framePath.c_str(), &st) == 0 ? AlreadyWritten : Claimed;
}

}  // namespace vshot
