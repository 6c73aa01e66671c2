#include "farm/command_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "farm/farm_error.h"
#include "farm/shell_quote.h"

extern char** environ;

namespace vfarm {

namespace {

// Both ends closed on every path.
struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() {
        if (::pipe2(fd, O_CLOEXEC) != 0) throw FarmError(std::string("cannot make a pipe: ") + std::strerror(errno));
    }
    ~Pipe() {
        closeEnd(0);
        closeEnd(1);
    }
    void closeEnd(int end) {
        if (fd[end] >= 0) ::close(fd[end]);
        fd[end] = -1;
    }
};

struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

}  // namespace

std::string commandText(const std::vector<std::string>& argv) {
    std::string text;
    for (const std::string& a : argv) text += (text.empty() ? "" : " ") + shellQuoted(a);
    return text;
}

CommandResult runCommand(const std::vector<std::string>& argv, const std::string& input) {
    Pipe in, out, err;
    SpawnActions spawn;
    posix_spawn_file_actions_adddup2(&spawn.actions, in.fd[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&spawn.actions, out.fd[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&spawn.actions, err.fd[1], STDERR_FILENO);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, args[0], &spawn.actions, nullptr, args.data(), environ);
    if (spawned != 0)
        throw FarmError("cannot run " + argv[0] + ": " + std::strerror(spawned) +
                                  (spawned == ENOENT ? " (is it installed and on PATH?)" : ""));
    in.closeEnd(0);
    out.closeEnd(1);
    err.closeEnd(1);

    // A closed reader must not end this process.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previous);

    CommandResult result;
    size_t written = 0;
    if (input.empty()) in.closeEnd(1);
    while (out.fd[0] >= 0 || err.fd[0] >= 0) {
        pollfd fds[3];
        int n = 0;
        int outAt = -1, errAt = -1, inAt = -1;
        if (out.fd[0] >= 0) fds[outAt = n++] = pollfd{out.fd[0], POLLIN, 0};
        if (err.fd[0] >= 0) fds[errAt = n++] = pollfd{err.fd[0], POLLIN, 0};
        if (in.fd[1] >= 0) fds[inAt = n++] = pollfd{in.fd[1], POLLOUT, 0};
        if (::poll(fds, nfds_t(n), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (inAt >= 0 && fds[inAt].revents) {
            const ssize_t w = ::write(in.fd[1], input.data() + written, input.size() - written);
            if (w > 0) written += size_t(w);
            if (w < 0 || written == input.size()) in.closeEnd(1);
        }
        auto drain = [](Pipe& p, int at, pollfd* fds, std::string& into) {
            if (at < 0 || !fds[at].revents) return;
            char buffer[4096];
            const ssize_t r = ::read(p.fd[0], buffer, sizeof buffer);
            if (r > 0) into.append(buffer, size_t(r));
            else if (r == 0 || errno != EINTR) p.closeEnd(0);
        };
        drain(out, outAt, fds, result.out);
        drain(err, errAt, fds, result.err);
    }
    in.closeEnd(1);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::sigaction(SIGPIPE, &previous, nullptr);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace vfarm
