// Owners for the child processes of the host side and what they take from the
// system (POSIX): a descriptor is closed, a child process waited for (and ended
// if its owner goes first) and a signal's disposition put back on every way out
// of the scope that holds them. The worker pool, the farm's scheduler calls and
// their spawned programs all go through here.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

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

// False with errno set when the system has no pipe to give. `closeOnExec`: for
// pipes to programs spawned with spawnProgram, which no other child should hold.
bool makePipe(PipeEnds& ends, bool closeOnExec = false);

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
    // Sends `signal` to a child not yet waited for: its id is still its own.
    void signal(int signal) const;
    // Blocks until the child has ended, leaving it to waitForEnd: until then its
    // id is not given to another process, so another thread may still signal it.
    void awaitEnd() const;
    // The status waitpid gives once the child has ended.
    int waitForEnd();

private:
    pid_t pid_;
    bool waited_ = false;
};

// How a program is started: where its standard streams go (a descriptor each,
// or -1 for /dev/null as input and this process's own output and error),
// whether it gets a process group of its own (a Ctrl-C at the terminal then
// reaches only this process, which ends the child itself), the descriptors it
// keeps under their own numbers, and the signal it gets should the thread that
// started it end first (0 for none) -- so it dies with this process even when
// this one is killed outright.
struct ChildSetup {
    int in = -1, out = -1, err = -1;
    bool ownProcessGroup = false;
    std::vector<int> passOn;
    int parentDeathSignal = 0;
};

// Starts `argv` (argv[0] looked up on PATH unless it holds a '/'), no signal
// blocked and SIGINT, SIGTERM and SIGPIPE at their defaults. Returns the
// child, or pid -1 with `error` the error number (a program that cannot be
// run is this error too, not a child that ends at once).
ChildProcess spawnProgram(const std::vector<std::string>& argv, const ChildSetup& setup, int& error);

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
