#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "media/output_folder.h"
#include "shot/frame_claim.h"
#include "shot/interrupt.h"
#include "shot/shot_error.h"

namespace vshot {

namespace {

constexpr auto kWaitPoll = std::chrono::milliseconds(100);

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

void splitPath(const std::string& path, std::string& dir, std::string& name) {
    const size_t slash = path.rfind('/');
    dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

[[noreturn]] void fail(const std::string& what, const std::string& path) {
    throw ShotError("cannot claim the frame " + path + ": " + what + ": " + std::strerror(errno));
}

}  // namespace

std::string claimPathFor(const std::string& framePath) {
    std::string dir, name;
    splitPath(framePath, dir, name);
    return (dir == "." && framePath.find('/') == std::string::npos ? "" : dir) + "." + name + ".claim";
}

bool FrameClaim::heldElsewhere(const std::string& framePath) {
    const int fd = ::open(claimPathFor(framePath).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool held = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

FrameClaim::~FrameClaim() { release(); }

FrameClaim::FrameClaim(FrameClaim&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) { other.fd_ = -1; }

FrameClaim& FrameClaim::operator=(FrameClaim&& other) noexcept {
    if (this != &other) {
        release();
        path_ = std::move(other.path_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void FrameClaim::release() {
    if (fd_ < 0) return;
    // Removed while still locked: a process that opened the same file meanwhile
    // finds it gone once it gets the lock, and looks again.
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

FrameClaim::Outcome FrameClaim::claim(const std::string& framePath, bool wait, FrameClaim& into) {
    into.release();
    const std::string path = claimPathFor(framePath);
    for (;;) {
        if (exists(framePath)) return AlreadyWritten;
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) fail("opening " + path, framePath);
        FrameClaim candidate;
        candidate.path_ = path;
        candidate.fd_ = fd;

        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(fd, F_SETLK, &lock) != 0) {
            if (errno != EACCES && errno != EAGAIN && errno != EINTR) fail("locking " + path, framePath);
            ::close(candidate.fd_);  // not ours: closing must not remove it
            candidate.fd_ = -1;
            if (!wait) return HeldElsewhere;
            if (interruptSignal()) return Interrupted;
            std::this_thread::sleep_for(kWaitPoll);
            continue;
        }
        // The lock is on the file now at `path` only if nobody removed or replaced it meanwhile.
        struct stat mine {}, named {};
        if (::fstat(fd, &mine) != 0 || ::stat(path.c_str(), &named) != 0 || mine.st_ino != named.st_ino ||
            mine.st_dev != named.st_dev) {
            ::close(candidate.fd_);
            candidate.fd_ = -1;
            continue;
        }
        if (exists(framePath)) return AlreadyWritten;  // `candidate` removes the left-over claim
        // A holder that died while writing may have left its temporary.
        std::string dir, name;
        splitPath(framePath, dir, name);
        vmedia::removeStaleTemporaries(dir, {name});
        into = std::move(candidate);
        return Claimed;
    }
}

}  // namespace vshot
