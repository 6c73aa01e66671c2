/*
 * Runs a shot and chooses who hears its events: a descriptor that gets typed lines, a still's
 * report or the general terminal report. Callers use renderShotOnTerminal, and each listener lives
 * on the stack until renderShot returns its exit status.
 */
#include "cli/terminal_shot.h"

#include <fcntl.h>
#include <unistd.h>
#if defined(_WIN32)
#include <io.h>
#endif

#include <cerrno>

#include "cli/terminal_report.h"
#include "composition/text_match.h"
#include "errors/errors.h"
#include "shot/shot_command.h"
#include "shot/worker_protocol.h"

namespace vcli {

bool isCompositionFile(const std::string& path) {
    return path.size() >= 5 && vshot::sameIgnoringCase(path.substr(path.size() - 5), ".json");
}

namespace {

// One event a line, written whole; a reader gone ends this process (SIGPIPE).
void writeLine(int fd, std::string line) {
    line += '\n';
    size_t at = 0;
    // A pipe may accept only part of a line, so the loop goes on from the first byte not yet
    // written.
    while (at < line.size()) {
#if defined(_WIN32)
        const int n = ::_write(fd, line.data() + at, unsigned(line.size() - at));
#else
        const ssize_t n = ::write(fd, line.data() + at, line.size() - at);
#endif
        // An interrupted call wrote nothing and is repeated from the same place; any other error
        // drops the rest of the line.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        at += size_t(n);
    }
}

int renderShotToEvents(const vshot::ShotRequest& request, int fd) {
#if !defined(_WIN32)
    // Tests the descriptor before rendering, so a wrong number is reported as bad input.
    if (::fcntl(fd, F_GETFD) < 0)
        throw verrors::BadInput("--events-fd " + std::to_string(fd) + ": no such open descriptor");
#endif
    vshot::ShotEventSender sender([fd](const std::string& line) { writeLine(fd, line); });
    return vshot::renderShot(request, sender);
}

}  // namespace

int renderShotOnTerminal(const vshot::ShotRequest& request, int eventsFd, const StillOutput* still) {
    // The descriptor takes precedence: still is ignored when eventsFd is 0 or more.
    if (eventsFd >= 0) return renderShotToEvents(request, eventsFd);
    const bool terminal = ::isatty(STDERR_FILENO) != 0;
    if (still) {
        StillReport report(*still, request.progress || terminal);
        return vshot::renderShot(request, report);
    }
    TerminalReport report(request.progress || terminal, terminal);
    return vshot::renderShot(request, report);
}

}  // namespace vcli
