/*
 * Starts a child with pipes on its three standard streams and serves them from one poll loop until
 * its output and error streams have both ended. Only then is the child waited for, since one that
 * is blocked on a full pipe would not exit.
 */
#include "farm/command_run.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "farm/farm_error.h"
#include "farm/shell_quote.h"
#include "shot/process_owners.h"

namespace vfarm {

namespace {

vshot::PipeEnds pipeOrThrow() {
    vshot::PipeEnds ends;
    if (!vshot::makePipe(ends, true)) throw FarmError(std::string("cannot make a pipe: ") + std::strerror(errno));
    return ends;
}

// Reads what is there; the end is closed at its end of file.
void drain(vshot::FileDescriptor& from, std::string& into) {
    // One read per call, as poll has promised no more than that. An interrupted read leaves the
    // end open for the next round; another error closes it, so that the loop can finish.
    char buffer[4096];
    const ssize_t r = ::read(from.get(), buffer, sizeof buffer);
    if (r > 0) into.append(buffer, size_t(r));
    else if (r == 0 || errno != EINTR) from.reset();
}

}  // namespace

std::string commandText(const std::vector<std::string>& argv) {
    std::string text;
    for (const std::string& a : argv) text += (text.empty() ? "" : " ") + shellQuoted(a);
    return text;
}

CommandResult runCommand(const std::vector<std::string>& argv, const std::string& input) {
    vshot::PipeEnds in = pipeOrThrow(), out = pipeOrThrow(), err = pipeOrThrow();
    vshot::ChildSetup setup;
    setup.in = in.read.get();
    setup.out = out.write.get();
    setup.err = err.write.get();
    int error = 0;
    vshot::ChildProcess child = vshot::spawnProgram(argv, setup, error);
    if (!child.running())
        throw FarmError("cannot run " + argv[0] + ": " + std::strerror(error) +
                        (error == ENOENT ? " (is it installed and on PATH?)" : ""));
    // While this process holds a write end of out or err, reading never reaches end of file and
    // the loop below would not stop.
    in.read.reset();
    out.write.reset();
    err.write.reset();

    // A closed reader must not end this process.
    const vshot::ScopedSignalDisposition noPipeSignal(SIGPIPE, SIG_IGN);
    CommandResult result;
    size_t written = 0;
    // Closed at once, so a program that reads its input sees the end of it instead of waiting.
    if (input.empty()) in.write.reset();
    while (out.read.isOpen() || err.read.isOpen()) {
        pollfd fds[3];
        int n = 0;
        int outAt = -1, errAt = -1, inAt = -1;
        if (out.read.isOpen()) fds[outAt = n++] = pollfd{out.read.get(), POLLIN, 0};
        if (err.read.isOpen()) fds[errAt = n++] = pollfd{err.read.get(), POLLIN, 0};
        if (in.write.isOpen()) fds[inAt = n++] = pollfd{in.write.get(), POLLOUT, 0};
        if (::poll(fds, nfds_t(n), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Hang-ups and errors are reported without being asked for, so all events count; the read
        // or write then finds out which it was.
        if (inAt >= 0 && fds[inAt].revents) {
            const ssize_t w = ::write(in.write.get(), input.data() + written, input.size() - written);
            if (w > 0) written += size_t(w);
            if (w < 0 || written == input.size()) in.write.reset();
        }
        if (outAt >= 0 && fds[outAt].revents) drain(out.read, result.out);
        if (errAt >= 0 && fds[errAt].revents) drain(err.read, result.err);
    }
    in.write.reset();
    const int status = child.waitForEnd();
    // A program ended by signal 9 gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace vfarm
