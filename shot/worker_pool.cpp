#include "shot/worker_pool.h"

#include <fcntl.h>
#include <sched.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "media/atomic_file.h"
#include "shot/frame_claim.h"
#include "shot/frame_worker.h"
#include "shot/interrupt.h"
#include "shot/process_owners.h"
#include "shot/worker_protocol.h"

namespace vshot {

namespace {

// Upper bound on the wait in poll(), so that tick() and the interrupt check still come about five
// times a second when no worker reports.
constexpr int kPollMilliseconds = 200;

void writeLine(int fd, const std::string& line) {
    const std::string text = line + "\n";
    size_t done = 0;
    // A pipe may accept only part of a long line, so the rest is written from where the last write
    // stopped.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the parent is gone; nothing left to tell
        done += size_t(n);
    }
}

struct Worker {
    ChildProcess process;
    FileDescriptor reports;  // read end
    // pending holds the start of a line whose newline has not been read yet.
    std::string pending;
    int frame = -1;  // started and not yet ended
};

// Blocks until a whole number has come. False means no more frames: the parent closed the task
// pipe, reading failed, or an interrupt broke the wait.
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

int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask counts the cores this process may run on, which can be fewer than the
    // machine has; the online count is the fallback.
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
}

// Every llvmpipe context starts a rasterising thread per core; N workers each
// doing so put N times the cores' threads on the machine, which costs more in
// switching than it gains. A count the user set is theirs. The frames do not
// depend on it.
void shareRasterThreads(int jobs) {
    if (std::getenv("LP_NUM_THREADS")) return;
    // 16 cores and 4 jobs give 4 threads each; 4 cores and 8 jobs divide to 0, which is raised to
    // 1.
    const std::string threads = std::to_string(std::max(1, usableCores() / jobs));
    ::setenv("LP_NUM_THREADS", threads.c_str(), 1);
}

// Runs in the child and leaves through _exit(), so neither the parent's destructors nor its exit
// handlers run a second time here.
[[noreturn]] void runWorker(const ShotPlan& plan, int tasks, FileDescriptor reports) {
    const int fd = reports.get();
    ReportSender events([fd](const std::string& line) { writeLine(fd, line); });
    try {
        renderFrames(plan, [tasks](int& frame) { return takeFrame(tasks, frame); }, events);
    } catch (...) {
        ::_exit(1);  // never back into the parent's code in the child
    }
    reports.reset();
    // _exit() does not flush stdio, so the child's own buffered output must go out first.
    std::fflush(nullptr);
    ::_exit(0);
}

void dispatch(Worker& w, const std::string& line, ShotTally& report) {
    const std::optional<WorkerReport> r = decodeReport(line);
    if (!r) return;
    // The frame in hand is kept up to date because it is what the parent blames if this worker
    // dies. Lines that do not decode change nothing.
    w.frame = frameInHandAfter(*r, w.frame);
    deliverReport(*r, report);
}

std::string endText(int status) {
    if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
    return "ended with status " + std::to_string(WEXITSTATUS(status));
}

// Forks up to `jobs` workers, each with its own report pipe, all taking frames
// from the task pipe; the error that stopped the rest, or 0.
int startWorkers(const ShotPlan& plan, int jobs, PipeEnds& taskPipe, std::vector<Worker>& workers) {
    std::fflush(nullptr);  // nothing buffered may be written twice
    for (int i = 0; i < jobs; ++i) {
        PipeEnds reportPipe;
        if (!makePipe(reportPipe)) return errno;
        const pid_t pid = ::fork();
        if (pid == 0) {
            taskPipe.write.reset();
            reportPipe.read.reset();
            for (Worker& w : workers) w.reports.reset();
            shareRasterThreads(jobs);
            runWorker(plan, taskPipe.read.get(), std::move(reportPipe.write));
        }
        if (pid < 0) return errno;
        reportPipe.write.reset();
        workers.push_back(Worker{ChildProcess(pid), std::move(reportPipe.read), {}, -1});
    }
    return 0;
}

// As many of the frames not yet handed out as the pipe takes now.
void handOutFrames(int tasks, const std::vector<int>& frames, size_t& sent) {
    while (sent < frames.size()) {
        const int frame = frames[sent];
        if (::write(tasks, &frame, sizeof frame) != ssize_t(sizeof frame)) return;  // full: later
        ++sent;
    }
}

// What the worker sent, each whole line dispatched; false when it has ended.
bool readReports(Worker& w, ShotTally& report) {
    char buffer[4096];
    const ssize_t n = ::read(w.reports.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) return false;
    w.pending.append(buffer, size_t(n));
    size_t newline;
    while ((newline = w.pending.find('\n')) != std::string::npos) {
        dispatch(w, w.pending.substr(0, newline), report);
        w.pending.erase(0, newline + 1);
    }
    return true;
}

// The frame a worker had in hand when it ended leaves no temporary file behind
// and is reported failed, or interrupted.
void workerEnded(Worker& w, const ShotPlan& plan, ShotTally& report) {
    w.reports.reset();
    const int status = w.process.waitForEnd();
    if (w.frame < 0) return;
    const std::string path = outputName(plan.output, w.frame);
    ::unlink(vmedia::temporaryPathFor(path, long(w.process.pid())).c_str());
    if (plan.claimFrames) {
        // Its lock died with it; the claim file goes unless another process took the frame over.
        FrameClaim leftOver;
        try {
            FrameClaim::claim(path, false, leftOver);
        } catch (const std::exception&) {
        }
    }
    if (interruptSignal()) report.interrupted(w.frame);
    else report.failed(w.frame, "the worker process " + endText(status) + " while rendering it");
    w.frame = -1;
}

// Hands out the frames and reads the reports until every worker has ended; an
// interrupt stops the handing out and is passed on to the workers.
void serveWorkers(const ShotPlan& plan, std::vector<Worker>& workers, FileDescriptor tasks, ShotTally& report) {
    ::fcntl(tasks.get(), F_SETFL, ::fcntl(tasks.get(), F_GETFL) | O_NONBLOCK);
    size_t sent = 0;
    bool forwarded = false;
    size_t open = workers.size();
    while (open > 0) {
        const int signal = interruptSignal();
        if (signal && !forwarded) {
            forwarded = true;
            for (const Worker& w : workers)
                if (w.reports.isOpen()) ::kill(w.process.pid(), signal);
        }
        if (tasks.isOpen() && (forwarded || sent == plan.frames.size() || report.stopping())) tasks.reset();

        std::vector<pollfd> fds;
        std::vector<size_t> owner;
        for (size_t i = 0; i < workers.size(); ++i) {
            if (!workers[i].reports.isOpen()) continue;
            fds.push_back(pollfd{workers[i].reports.get(), POLLIN, 0});
            owner.push_back(i);
        }
        if (tasks.isOpen()) fds.push_back(pollfd{tasks.get(), POLLOUT, 0});
        const int ready = ::poll(fds.data(), fds.size(), kPollMilliseconds);
        report.tick();
        if (ready <= 0) continue;

        if (tasks.isOpen() && (fds.back().revents & (POLLOUT | POLLERR))) handOutFrames(tasks.get(), plan.frames, sent);
        for (size_t k = 0; k < owner.size(); ++k) {
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Worker& w = workers[owner[k]];
            if (readReports(w, report)) continue;
            --open;
            workerEnded(w, plan, report);
        }
    }
}

}  // namespace

std::string jobsRefusal(int /*jobs*/) { return ""; }

void renderInWorkers(const ShotPlan& plan, int jobs, ShotTally& report) {
    PipeEnds taskPipe;
    if (!makePipe(taskPipe)) {
        report.unusable(std::string("cannot make a pipe: ") + std::strerror(errno));
        return;
    }
    std::vector<Worker> workers;
    const int startError = startWorkers(plan, jobs, taskPipe, workers);
    taskPipe.read.reset();
    if (workers.empty()) {
        report.unusable(std::string("cannot start a worker process: ") + std::strerror(startError));
        return;
    }
    // Every worker may be gone before all frames are handed out.
    const ScopedSignalDisposition ignorePipe(SIGPIPE, SIG_IGN);
    serveWorkers(plan, workers, std::move(taskPipe.write), report);
}

}  // namespace vshot
