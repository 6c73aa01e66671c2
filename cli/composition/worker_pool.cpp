/*
 * Renders a shot's frames in forked processes. All workers take frame numbers from one shared task
 * pipe, so a faster worker simply takes more, and each sends text lines back through a report pipe
 * of its own. The parent's poll loop feeds the tasks, passes the reports to ShotReport, forwards
 * an interrupt and reaps workers. A worker ends when the task pipe is closed and drained, and the
 * parent learns of it from the end of its report pipe.
 */
#include "cli/composition/worker_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "cli/atomic_file.h"
#include "cli/composition/frame_claim.h"
#include "cli/composition/frame_worker.h"
#include "cli/composition/interrupt.h"

namespace comp {

namespace {

constexpr int kPollMilliseconds = 200;

// A line break inside a path or message would split one report into two.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// A worker's reports, one line each, to the parent.
class PipeEvents : public FrameEvents {
public:
    explicit PipeEvents(int fd) : fd_(fd) {}
    void started(int frame) override { send("S " + std::to_string(frame)); }
    void progress(int frame, long current, long total) override {
        send("P " + std::to_string(frame) + " " + std::to_string(current) + " " + std::to_string(total));
    }
    void written(int frame, const std::string& path) override { send("W " + std::to_string(frame) + " " + oneLine(path)); }
    void failed(int frame, const std::string& message) override {
        send("F " + std::to_string(frame) + " " + oneLine(message));
    }
    void interrupted(int frame) override { send("I " + std::to_string(frame)); }
    void renderedElsewhere(int frame) override { send("E " + std::to_string(frame)); }
    void unusable(const std::string& message) override { send("U " + oneLine(message)); }

private:
    void send(const std::string& line) {
        const std::string text = line + "\n";
        // A pipe may accept only part of the text, so the rest is sent in further writes and the
        // parent still gets whole lines.
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;  // the parent is gone; nothing left to tell
            done += size_t(n);
        }
    }
    int fd_;
};

struct Worker {
    pid_t pid = -1;
    int reports = -1;  // read end
    // Bytes after the last newline, kept until a later read completes the line.
    std::string pending;
    int frame = -1;  // started and not yet ended
};

// Reads one frame number as raw int bytes, the form in which the parent writes it. False means no
// more work: the pipe has ended, the read failed or an interrupt was noted.
bool takeFrame(int fd, int& frame) {
    unsigned char bytes[sizeof(int)];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::read(fd, bytes + got, sizeof bytes - got);
        if (n < 0 && errno == EINTR) {
            if (interruptSignal()) return false;
            continue;
        }
        if (n <= 0) return false;
        got += size_t(n);
    }
    std::memcpy(&frame, bytes, sizeof frame);
    return true;
}

// Runs in the child and must not return, or the child would go on in the parent's code after the
// fork.
[[noreturn]] void runWorker(const ShotPlan& plan, int tasks, int reports) {
    PipeEvents events(reports);
    renderFrames(plan, [tasks](int& frame) { return takeFrame(tasks, frame); }, events);
    ::close(reports);
    // _exit does not flush stdio, so it is done by hand; exit handlers inherited from the parent
    // are not run.
    std::fflush(nullptr);
    ::_exit(0);
}

// Decodes one line of PipeEvents, so the two must change together. "P 12 3 40" gives kind P, frame
// 12 and tail "3 40", which is 3 of 40. A path or message keeps its own spaces, because only the
// first one after the number is cut off.
void dispatch(Worker& w, const std::string& line, ShotReport& report) {
    if (line.size() < 2) return;
    const char kind = line[0];
    const std::string rest = line.substr(2);
    if (kind == 'U') {
        report.unusable(rest);
        return;
    }
    char* end = nullptr;
    const long frame = std::strtol(rest.c_str(), &end, 10);
    const std::string tail = (end && *end == ' ') ? std::string(end + 1) : std::string();
    switch (kind) {
        case 'S':
            w.frame = int(frame);
            report.started(int(frame));
            break;
        case 'P': {
            long current = 0, total = 0;
            std::sscanf(tail.c_str(), "%ld %ld", &current, &total);
            report.progress(int(frame), current, total);
            break;
        }
        case 'W':
            w.frame = -1;
            report.written(int(frame), tail);
            break;
        case 'F':
            w.frame = -1;
            report.failed(int(frame), tail);
            break;
        case 'I':
            w.frame = -1;
            report.interrupted(int(frame));
            break;
        case 'E': report.renderedElsewhere(int(frame)); break;
        default: break;
    }
}

std::string endText(int status) {
    if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
    return "ended with status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

std::string jobsRefusal(int /*jobs*/) { return ""; }

// Blocks until every started worker has ended. It installs no interrupt handlers itself, so the
// caller's InterruptGuard has to be alive for a signal to be noted and forwarded.
void renderInWorkers(const ShotPlan& plan, int jobs, ShotReport& report) {
    int taskPipe[2];
    if (::pipe(taskPipe) != 0) {
        report.unusable(std::string("cannot make a pipe: ") + std::strerror(errno));
        return;
    }
    std::vector<Worker> workers;
    std::fflush(nullptr);  // nothing buffered may be written twice
    for (int i = 0; i < jobs; ++i) {
        int reportPipe[2];
        // If a later pipe or fork fails, the workers already started share all the frames.
        if (::pipe(reportPipe) != 0) break;
        const pid_t pid = ::fork();
        // The child gives up the task pipe's write end: while any process holds it, readers see no
        // end and workers would wait forever.
        if (pid == 0) {
            ::close(taskPipe[1]);
            ::close(reportPipe[0]);
            // Read ends inherited from earlier workers are closed too; otherwise those workers
            // could not notice that the parent is gone.
            for (const Worker& w : workers) ::close(w.reports);
            runWorker(plan, taskPipe[0], reportPipe[1]);
        }
        ::close(reportPipe[1]);
        if (pid < 0) {
            ::close(reportPipe[0]);
            break;
        }
        Worker w;
        w.pid = pid;
        w.reports = reportPipe[0];
        workers.push_back(w);
    }
    ::close(taskPipe[0]);
    if (workers.empty()) {
        ::close(taskPipe[1]);
        report.unusable(std::string("cannot start a worker process: ") + std::strerror(errno));
        return;
    }
    ::fcntl(taskPipe[1], F_SETFL, ::fcntl(taskPipe[1], F_GETFL) | O_NONBLOCK);
    // Every worker may be gone before all frames are handed out.
    struct sigaction ignore {}, previousPipe {};
    // With SIGPIPE ignored, such a write fails with an error instead of killing the parent. It is
    // set after the forks, so the workers do not inherit it.
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previousPipe);

    int tasks = taskPipe[1];
    size_t sent = 0;
    bool forwarded = false;
    size_t open = workers.size();
    while (open > 0) {
        const int signal = interruptSignal();
        // Forwarded once; the loop then keeps reading until each worker has reported and ended.
        if (signal && !forwarded) {
            forwarded = true;
            for (const Worker& w : workers)
                if (w.reports >= 0) ::kill(w.pid, signal);
        }
        // Closing the write end marks the end of the list. Numbers already in the pipe can still
        // be read.
        if (tasks >= 0 && (forwarded || sent == plan.frames.size())) {
            ::close(tasks);
            tasks = -1;
        }

        std::vector<pollfd> fds;
        // Ended workers are left out of `fds`, so this maps a poll entry back to its worker. The
        // task pipe goes in last, which keeps the indexes aligned and lets fds.back() find it.
        std::vector<size_t> owner;
        for (size_t i = 0; i < workers.size(); ++i) {
            if (workers[i].reports < 0) continue;
            fds.push_back(pollfd{workers[i].reports, POLLIN, 0});
            owner.push_back(i);
        }
        if (tasks >= 0) fds.push_back(pollfd{tasks, POLLOUT, 0});
        // The timeout keeps ticks and interrupt checks coming while no worker reports. A signal
        // makes poll return -1, and the loop starts over at the interrupt check.
        const int ready = ::poll(fds.data(), fds.size(), kPollMilliseconds);
        report.tick();
        if (ready <= 0) continue;

        if (tasks >= 0 && (fds.back().revents & (POLLOUT | POLLERR))) {
            while (sent < plan.frames.size()) {
                const int frame = plan.frames[sent];
                // The pipe is non-blocking, so a full one cannot stall the loop while reports
                // wait. An int is far below PIPE_BUF and goes in whole or not at all.
                if (::write(tasks, &frame, sizeof frame) != ssize_t(sizeof frame)) break;  // full: later
                ++sent;
            }
        }
        for (size_t k = 0; k < owner.size(); ++k) {
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Worker& w = workers[owner[k]];
            char buffer[4096];
            // Zero means the worker has ended: the parent closed its own copy of the write end
            // before the next fork, so no other process holds one.
            const ssize_t n = ::read(w.reports, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                w.pending.append(buffer, size_t(n));
                size_t newline;
                // One read may bring several lines or part of one. "W 12 a.png", a newline and "S
                // 13" dispatch the first line and keep "S 13" pending.
                while ((newline = w.pending.find('\n')) != std::string::npos) {
                    dispatch(w, w.pending.substr(0, newline), report);
                    w.pending.erase(0, newline + 1);
                }
                continue;
            }
            // The worker has ended.
            ::close(w.reports);
            // Takes the worker out of polling and of signal forwarding; once reaped, its pid may
            // belong to another process.
            w.reports = -1;
            --open;
            int status = 0;
            while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
            }
            // The worker died between starting this frame and reporting its end, so the parent
            // cleans up and reports in its place.
            if (w.frame >= 0) {
                const std::string path = outputName(plan.output, w.frame);
                ::unlink(vcli::temporaryPathFor(path, long(w.pid)).c_str());
                if (plan.claimFrames) {
                    // Its lock died with it; the claim file goes unless another process took the frame over.
                    FrameClaim leftOver;
                    try {
                        FrameClaim::claim(path, false, leftOver);
                    } catch (const std::exception&) {
                    }
                }
                // After an interrupt the death counts as interrupted, since the forwarded signal
                // may have caused it.
                if (interruptSignal()) report.interrupted(w.frame);
                else report.failed(w.frame, "the worker process " + endText(status) + " while rendering it");
                w.frame = -1;
            }
        }
    }
    // Still open if the workers ended before the whole list was sent.
    if (tasks >= 0) ::close(tasks);
    ::sigaction(SIGPIPE, &previousPipe, nullptr);
}

}  // namespace comp
