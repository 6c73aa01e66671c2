#include "shot/process_owners.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace vshot {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        reset();
        fd_ = other.release();
    }
    return *this;
}

int FileDescriptor::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void FileDescriptor::reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool makePipe(PipeEnds& ends) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    ends.read = FileDescriptor(fds[0]);
    ends.write = FileDescriptor(fds[1]);
    return true;
}

ChildProcess::~ChildProcess() {
    if (!running()) return;
    ::kill(pid_, SIGTERM);
    waitForEnd();
}

int ChildProcess::waitForEnd() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    waited_ = true;
    return status;
}

ScopedSignalDisposition::ScopedSignalDisposition(int signal, void (*handler)(int)) : signal_(signal) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_, &action, &previous_);
}

ScopedSignalDisposition::~ScopedSignalDisposition() { ::sigaction(signal_, &previous_, nullptr); }

}  // namespace vshot
