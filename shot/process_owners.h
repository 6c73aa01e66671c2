// Owners for what the worker pool takes from the system (POSIX): a descriptor is
// closed, a child process waited for and a signal's disposition put back on
// every way out of the scope that holds them.
#pragma once

#include <signal.h>
#include <sys/types.h>

namespace vshot {

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    int release();
    void reset();

private:
    int fd_ = -1;
};

struct PipeEnds {
    FileDescriptor read, write;
};

// False with errno set when the system has no pipe to give.
bool makePipe(PipeEnds& ends);

// A forked child: waited for once it ends; one still running when its owner goes
// is sent SIGTERM and waited for, so none is left behind.
class ChildProcess {
public:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_), waited_(other.waited_) { other.pid_ = -1; }
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0 && !waited_; }
    // The status waitpid gives once the child has ended.
    int waitForEnd();

private:
    pid_t pid_;
    bool waited_ = false;
};

// One signal's disposition for the life of the scope, the previous one after.
class ScopedSignalDisposition {
public:
    ScopedSignalDisposition(int signal, void (*handler)(int));
    ~ScopedSignalDisposition();
    ScopedSignalDisposition(const ScopedSignalDisposition&) = delete;
    ScopedSignalDisposition& operator=(const ScopedSignalDisposition&) = delete;

private:
    int signal_;
    struct sigaction previous_ {};
};

}  // namespace vshot
