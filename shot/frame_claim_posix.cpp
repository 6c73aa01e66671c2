#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "composition/shot_error.h"
#include "media/atomic_file.h"
#include "media/output_folder.h"
#include "shot/frame_claim.h"
#include "shot/interrupt.h"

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

const char* kindOf(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

std::string notRegular(const std::string& path, mode_t mode) {
    return "its claim file " + path + " is " + kindOf(mode) + "; a claim must be a regular file (remove it to render " +
           "the frame)";
}

// The claim file, never through a link (the holder's name would be written into
// the link's target, anyone's file on a shared folder) nor waiting on a FIFO.
// -1 with errno when it cannot be opened; -1 with `refusal` when the name is
// taken by anything but a regular file.
int openClaimFile(const std::string& path, int flags, std::string& refusal) {
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    struct stat st {};
    if (fd < 0) {
        const int error = errno;
        if ((error == ELOOP || error == EISDIR) && ::lstat(path.c_str(), &st) == 0) refusal = notRegular(path, st.st_mode);
        errno = error;
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        refusal = notRegular(path, st.st_mode);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sameFile(int fd, const std::string& path) {
    struct stat mine {}, named {};
    return ::fstat(fd, &mine) == 0 && ::stat(path.c_str(), &named) == 0 && mine.st_ino == named.st_ino &&
           mine.st_dev == named.st_dev;
}

bool lockWithoutWaiting(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_SETLK, &lock) == 0;
}

std::string holderText() { return vmedia::thisHostTag() + " " + std::to_string(long(::getpid())) + "\n"; }

// A claim whose lock another machine holds but whose file has not changed for
// kForeignClaimMinutes: its holder is taken as dead. This machine's holders
// are judged by the lock alone, which the system frees when they die.
bool abandonedByAnotherMachine(int fd) {
    char text[300] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return false;  // an older version's claim, or one being written
    std::string holder(text, size_t(n));
    holder = holder.substr(0, holder.find(' '));
    struct stat st {};
    if (holder == vmedia::thisHostTag() || ::fstat(fd, &st) != 0) return false;
    return std::time(nullptr) - st.st_mtime > time_t(kForeignClaimMinutes) * 60;
}

}  // namespace

std::string claimPathFor(const std::string& framePath) {
    std::string dir, name;
    splitPath(framePath, dir, name);
    return (dir == "." && framePath.find('/') == std::string::npos ? "" : dir) + "." + name + ".claim";
}

bool FrameClaim::heldElsewhere(const std::string& framePath) {
    std::string refusal;  // said when the frame is claimed
    const int fd = openClaimFile(claimPathFor(framePath), O_RDONLY, refusal);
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

void FrameClaim::removeUnheld(const std::string& framePath) {
    const std::string path = claimPathFor(framePath);
    std::string refusal;  // left alone: the frame is written
    const int fd = openClaimFile(path, O_RDWR, refusal);
    if (fd < 0) return;
    if (lockWithoutWaiting(fd) && sameFile(fd, path)) ::unlink(path.c_str());
    ::close(fd);
}

void FrameClaim::release() {
    if (fd_ < 0) return;
    // Removed while still locked: a process that opened the same file meanwhile
    // finds it gone once it gets the lock, and looks again. Not when another
    // machine took the frame over with a claim file of its own.
    if (sameFile(fd_, path_)) ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

FrameClaim::Outcome FrameClaim::claim(const std::string& framePath, bool wait, FrameClaim& into) {
    into.release();
    const std::string path = claimPathFor(framePath);
    for (;;) {
        if (exists(framePath)) {
            removeUnheld(framePath);
            return AlreadyWritten;
        }
        std::string refusal;
        const int fd = openClaimFile(path, O_RDWR | O_CREAT, refusal);
        if (!refusal.empty()) throw ShotError("cannot claim the frame " + framePath + ": " + refusal);
        if (fd < 0) fail("opening " + path, framePath);
        FrameClaim candidate;
        candidate.path_ = path;
        candidate.fd_ = fd;

        if (!lockWithoutWaiting(fd)) {
            if (errno != EACCES && errno != EAGAIN && errno != EINTR) fail("locking " + path, framePath);
            const bool abandoned = abandonedByAnotherMachine(fd) && sameFile(fd, path);
            ::close(candidate.fd_);  // not ours: closing must not remove it
            candidate.fd_ = -1;
            if (abandoned) {
                // A new file of our own, locked afresh; the old holder leaves it alone.
                ::unlink(path.c_str());
                continue;
            }
            if (!wait) return HeldElsewhere;
            if (interruptSignal()) return Interrupted;
            std::this_thread::sleep_for(kWaitPoll);
            continue;
        }
        // The lock is on the file now at `path` only if nobody removed or replaced it meanwhile.
        if (!sameFile(fd, path)) {
            ::close(candidate.fd_);
            candidate.fd_ = -1;
            continue;
        }
        if (exists(framePath)) return AlreadyWritten;  // `candidate` removes the left-over claim
        const std::string holder = holderText();
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, holder.data(), holder.size(), 0) != ssize_t(holder.size()))
            fail("writing " + path, framePath);
        // A holder that died while writing may have left its temporary.
        std::string dir, name;
        splitPath(framePath, dir, name);
        vmedia::removeStaleTemporaries(dir, {name});
        into = std::move(candidate);
        return Claimed;
    }
}

}  // namespace vshot
