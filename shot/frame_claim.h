// Frames claimed before they are rendered, so that processes sharing an output
// folder (--skip-existing, on one machine or over a shared file system) render
// each frame once. A claim is a lock on ".NAME.claim" beside the frame, which the
// operating system frees when its holder dies, so a crashed process's frame is
// taken over; the file is removed by whoever holds the lock when the frame is done.
// The file names its holder ("HOST PID"); a lock another machine has held on an
// unchanged claim for kForeignClaimMinutes is taken as left by a dead machine
// whose locks the file server never freed (NFSv3 lockd without a reboot).
#pragma once

#include <string>

namespace vshot {

constexpr int kForeignClaimMinutes = 60;

class FrameClaim {
public:
    enum Outcome { Claimed, HeldElsewhere, AlreadyWritten, Interrupted };

    FrameClaim() = default;
    // Removes the claim file (it is still locked) and unlocks.
    ~FrameClaim();
    FrameClaim(FrameClaim&& other) noexcept;
    FrameClaim& operator=(FrameClaim&& other) noexcept;
    FrameClaim(const FrameClaim&) = delete;
    FrameClaim& operator=(const FrameClaim&) = delete;

    // Tries to claim the frame written to `framePath`. `wait`: until the holder
    // lets go or the frame appears (polling, so an interrupt ends the wait).
    // Throws ShotError when the claim file cannot be made or locked.
    static Outcome claim(const std::string& framePath, bool wait, FrameClaim& into);

    // Whether another process holds the frame's claim now (nothing is created).
    static bool heldElsewhere(const std::string& framePath);

    // For a frame found written: removes its claim file when no one holds it (a
    // holder killed between writing the frame and removing its claim).
    static void removeUnheld(const std::string& framePath);

    bool held() const { return fd_ >= 0; }

private:
    void release();
    std::string path_;
    int fd_ = -1;
};

std::string claimPathFor(const std::string& framePath);

}  // namespace vshot
