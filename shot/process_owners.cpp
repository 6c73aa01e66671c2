#include "shot/process_owners.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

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

bool makePipe(PipeEnds& ends, bool closeOnExec) {
    int fds[2];
    if (::pipe2(fds, closeOnExec ? O_CLOEXEC : 0) != 0) return false;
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

namespace {

struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

ChildProcess spawnProgram(const std::vector<std::string>& argv, const ChildSetup& how, int& error) {
    SpawnSetup setup;
    if (how.in >= 0) posix_spawn_file_actions_adddup2(&setup.actions, how.in, STDIN_FILENO);
    else posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (how.out >= 0) posix_spawn_file_actions_adddup2(&setup.actions, how.out, STDOUT_FILENO);
    if (how.err >= 0) posix_spawn_file_actions_adddup2(&setup.actions, how.err, STDERR_FILENO);
    // What this process blocks or ignores (an interrupt guard, SIGPIPE) is not the program's.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : {SIGINT, SIGTERM, SIGPIPE}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (how.ownProcessGroup) {
        posix_spawnattr_setpgroup(&setup.attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&setup.attributes, flags);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    error = ::posix_spawnp(&pid, args[0], &setup.actions, &setup.attributes, args.data(), environ);
    return ChildProcess(error == 0 ? pid : -1);
}

ScopedSignalDisposition::ScopedSignalDisposition(int signal, void (*handler)(int)) : signal_(signal) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_, &action, &previous_);
}

ScopedSignalDisposition::~ScopedSignalDisposition() { ::sigaction(signal_, &previous_, nullptr); }

}  // namespace vshot
