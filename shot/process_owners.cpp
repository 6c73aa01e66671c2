/*
 * Starts child programs and ties descriptors, children and signal dispositions to the scopes that
 * own them. spawnProgram picks one of two routes, posix_spawn or, when a parent-death signal is
 * wanted, fork and exec; both apply the same ChildSetup and give back a ChildProcess with an error
 * number. A ChildProcess is reaped by waitForEnd, after which its waited_ flag keeps signals away
 * from an id the system may have given to another process.
 */
#include "shot/process_owners.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace vshot {

// The self test keeps a self-move from closing the descriptor. release leaves the other side at
// -1, so only one owner closes it.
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

void ChildProcess::signal(int signal) const {
    if (running()) ::kill(pid_, signal);
}

void ChildProcess::awaitEnd() const {
    if (!running()) return;
    siginfo_t info {};
    // WNOWAIT leaves the ended child to be reaped later. A wait broken off by a signal handler is
    // started again.
    while (::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
}

int ChildProcess::waitForEnd() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // From here running() is false, so neither signal nor the destructor uses this id again.
    waited_ = true;
    return status;
}

namespace {

// Pairs each init with its destroy, whichever way the spawning function is left. Copying is ruled
// out because two copies would destroy the same objects twice.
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

// The pointers lead into the strings of argv, so argv must outlive the result and stay unchanged.
// The closing null marks the end of the list for exec.
std::vector<char*> argvOf(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    return args;
}

ChildProcess spawnWithPosixSpawn(const std::vector<std::string>& argv, const ChildSetup& how, int& error) {
    SpawnSetup setup;
    if (how.in >= 0) posix_spawn_file_actions_adddup2(&setup.actions, how.in, STDIN_FILENO);
    else posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (how.out >= 0) posix_spawn_file_actions_adddup2(&setup.actions, how.out, STDOUT_FILENO);
    if (how.err >= 0) posix_spawn_file_actions_adddup2(&setup.actions, how.err, STDERR_FILENO);
    // A descriptor duplicated onto itself loses its close-on-exec flag.
    for (int fd : how.passOn) posix_spawn_file_actions_adddup2(&setup.actions, fd, fd);
    // What this process blocks or ignores (an interrupt guard, SIGPIPE) is not the program's.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : {SIGINT, SIGTERM, SIGPIPE}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (how.ownProcessGroup) {
        // Group 0 asks for a new group whose id is the child's own process id.
        posix_spawnattr_setpgroup(&setup.attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&setup.attributes, flags);
    std::vector<char*> args = argvOf(argv);
    pid_t pid = -1;
    // posix_spawnp returns the error number itself and need not set errno.
    error = ::posix_spawnp(&pid, args[0], &setup.actions, &setup.attributes, args.data(), environ);
    return ChildProcess(error == 0 ? pid : -1);
}

// In the forked child: only async-signal-safe calls (the parent may have
// threads). Returns only on failure, with errno set.
void execInChild(char* const* args, const ChildSetup& how, pid_t parent) {
    if (::prctl(PR_SET_PDEATHSIG, how.parentDeathSignal) != 0) return;
    if (::getppid() != parent) ::_exit(127);  // the parent went before the signal was armed
    for (int signal : {SIGINT, SIGTERM, SIGPIPE}) ::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (how.ownProcessGroup && ::setpgid(0, 0) != 0) return;
    const int in = how.in >= 0 ? how.in : ::open("/dev/null", O_RDONLY);
    if (in < 0 || ::dup2(in, STDIN_FILENO) < 0) return;
    if (how.out >= 0 && ::dup2(how.out, STDOUT_FILENO) < 0) return;
    if (how.err >= 0 && ::dup2(how.err, STDERR_FILENO) < 0) return;
    // Clearing the descriptor flags drops close-on-exec, so the program keeps these descriptors.
    // The flags changed are the child's own copies; the parent's stay as they were.
    for (int fd : how.passOn)
        if (::fcntl(fd, F_SETFD, 0) != 0) return;
    if (std::strchr(args[0], '/')) ::execve(args[0], args, environ);
    else ::execvp(args[0], args);
}

// posix_spawn cannot arm a parent-death signal: fork, arm it, exec. A failure
// before the program runs comes back on a close-on-exec pipe as its errno.
ChildProcess spawnWithFork(const std::vector<std::string>& argv, const ChildSetup& how, int& error) {
    PipeEnds failure;
    if (!makePipe(failure, true)) {
        error = errno;
        return ChildProcess(-1);
    }
    // Built before the fork, since the child may not allocate memory. The parent's id is taken
    // early too, for the child to compare with getppid.
    std::vector<char*> args = argvOf(argv);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        execInChild(args.data(), how, parent);
        const int why = errno;
        ssize_t ignored = ::write(failure.write.get(), &why, sizeof why);
        (void)ignored;
        ::_exit(127);
    }
    if (pid < 0) {
        error = errno;
        return ChildProcess(-1);
    }
    // While this process held a write end, the read below would never see end of file after a
    // successful exec.
    failure.write.reset();
    ChildProcess child(pid);
    int why = 0;
    ssize_t n;
    while ((n = ::read(failure.read.get(), &why, sizeof why)) < 0 && errno == EINTR) {
    }
    // A whole int is the errno of a failed start. No bytes means that the write end closed without
    // a report, as it does when exec succeeds.
    if (n == ssize_t(sizeof why)) {
        // The child exits right after its report, so this wait is short and leaves no zombie.
        child.waitForEnd();
        error = why;
        return ChildProcess(-1);
    }
    error = 0;
    return child;
}

}  // namespace

ChildProcess spawnProgram(const std::vector<std::string>& argv, const ChildSetup& how, int& error) {
    if (argv.empty()) {
        error = EINVAL;
        return ChildProcess(-1);
    }
    return how.parentDeathSignal != 0 ? spawnWithFork(argv, how, error) : spawnWithPosixSpawn(argv, how, error);
}

// No SA_RESTART is set, so a handler installed here can break off a blocking call with EINTR,
// which the wait and read loops above answer by trying again.
ScopedSignalDisposition::ScopedSignalDisposition(int signal, void (*handler)(int)) : signal_(signal) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_, &action, &previous_);
}

ScopedSignalDisposition::~ScopedSignalDisposition() { ::sigaction(signal_, &previous_, nullptr); }

}  // namespace vshot
