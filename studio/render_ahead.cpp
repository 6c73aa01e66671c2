/*
 * Runs a set of child processes that render frames, driven by one thread that sleeps in poll().
 * Callers leave a composition or a stop flag under the mutex and write a byte to the wake pipe.
 * The thread then turns that state into messages in the workers' outboxes (queueWork), moves bytes
 * over the pipes and passes answers back to the source (exchange, answered). The pipes do not
 * block, so outbox and inbox hold whatever has not yet crossed. The worker list, the sent
 * composition and the memory figures belong to the thread and take no lock.
 */
#include "studio/render_ahead.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace studio {

namespace {

constexpr size_t kReadChunk = size_t(1) << 20;

// Counts the cores this process may run on: bound to 4 cores of 16 it gets 4. sysconf() is the
// fallback when the mask cannot be read, and its -1 on failure becomes 1.
int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return int(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
}

void nonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

void append(vshot::WireBytes& to, const vshot::WireBytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

}  // namespace

// On a single core this is 0; run() then gives up on its first pass, as nothing runs and nothing
// may start.
int defaultAheadWorkers() { return usableCores() - 1; }

// One started process. Its entry stays in workers_ after the process ends, with `answers` closed
// as the mark, so the list's size counts every start and a crashed worker uses up one of the most_
// places.
struct RenderAhead::Worker {
    vshot::ChildProcess process;
    vshot::FileDescriptor orders, answers;  // this end of each
    vshot::WireBytes outbox, inbox;
    bool busy = false, cancelled = false;
    // Number of the last render order; an answer carrying another number is ignored.
    uint64_t order = 0;
    FrameKey frame{};
    bool live() const { return answers.isOpen(); }
};

RenderAhead::RenderAhead(std::vector<std::string> workerCommand, int workers, AheadSource source)
    : command_(std::move(workerCommand)), most_(workers), source_(std::move(source)) {
    // Without a wake pipe no thread is started, and serving() is false from the beginning.
    if (!vshot::makePipe(wake_, true)) {
        given_up_ = true;
        return;
    }
    // The read end is drained until it is empty, and a full pipe must not hold up whoever calls
    // reconsider(); both need calls that return at once.
    nonBlocking(wake_.read.get());
    nonBlocking(wake_.write.get());
    thread_ = std::thread(&RenderAhead::run, this);
}

RenderAhead::~RenderAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    reconsider();
    // Joined before workers_ is touched below: until then the list is the thread's.
    if (thread_.joinable()) thread_.join();
    // Their orders end: each worker reads the end and goes; the owners see it gone.
    for (Worker& w : workers_) w.orders.reset();
}

void RenderAhead::setComposition(uint64_t document, std::shared_ptr<const vshot::OpenedComposition> file) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        document_ = document;
        file_ = std::move(file);
    }
    reconsider();
}

void RenderAhead::reconsider() {
    // Closed only if the constructor could not make the pipe, and then there is no thread to wake.
    if (!wake_.write.isOpen()) return;
    const char byte = 1;
    ssize_t ignored = ::write(wake_.write.get(), &byte, 1);  // full: a wake is pending anyway
    (void)ignored;
}

// Adds a worker that reads orders from one pipe and writes answers to another, both named by
// number on its command line. On failure the list is unchanged.
bool RenderAhead::startWorker() {
    vshot::PipeEnds orders, answers;
    if (!vshot::makePipe(orders, true) || !vshot::makePipe(answers, true)) return false;
    std::vector<std::string> argv = command_;
    // A worker a core: rasterising on its own thread spares the hand-over to
    // llvmpipe's threads (7 % of a frame's CPU on the dolly). The frames do not
    // depend on it.
    const int share = usableCores() / std::max(1, most_);
    // 16 cores for 5 workers give a share of 3, passed as 3 threads; 16 cores for 15 workers give
    // 1, passed as 0.
    const int threads = share >= 2 ? share : 0;
    for (const std::string& a : {std::string("--in-fd"), std::to_string(orders.read.get()), std::string("--out-fd"),
                                 std::to_string(answers.write.get()), std::string("--raster-threads"),
                                 std::to_string(threads)})
        argv.push_back(a);
    vshot::ChildSetup setup;
    setup.passOn = {orders.read.get(), answers.write.get()};
    // Ends with the studio, even one killed outright (this thread lives as long as it).
    setup.parentDeathSignal = SIGTERM;
    int error = 0;
    vshot::ChildProcess child = vshot::spawnProgram(argv, setup, error);
    if (!child.running()) return false;
    // The child's ends must be closed here. While this process held the write end of `answers`,
    // reading it would never report the end, and exchange() could not notice a dead worker.
    orders.read.reset();
    answers.write.reset();
    nonBlocking(orders.write.get());
    nonBlocking(answers.read.get());
    workers_.push_back(Worker{std::move(child), std::move(orders.write), std::move(answers.read), {}, {}});
    // A worker started late gets the current composition first, ahead of any frame order.
    if (sent_) append(workers_.back().outbox, *sent_);
    ++running_;
    return true;
}

void RenderAhead::queueWork() {
    std::shared_ptr<const vshot::OpenedComposition> file;
    uint64_t document = 0;
    {
        // Copied out, so the lock is held neither while the composition is encoded nor while the
        // source is called.
        std::lock_guard<std::mutex> lock(mutex_);
        document = document_;
        file = file_;
    }
    // Compared by number, not by pointer: changed values need a new number, and one other than the
    // initial 0.
    if (file && document != sentDocument_) {
        // Read by each worker as soon as it looks: what it renders is given up.
        sent_ = std::make_shared<const vshot::WireBytes>(vshot::compositionMessage(file->composition));
        sentDocument_ = document;
        try {
            sizes_ = vshot::shotSizesOf(file->composition, file->footage, 1);
        } catch (const std::exception&) {  // footage unread: the workers say why, frame by frame
            sizes_ = {};
        }
        width_ = file->composition.width;
        height_ = file->composition.height;
        for (Worker& w : workers_)
            if (w.live()) append(w.outbox, *sent_);
    }
    if (!sent_) return;
    // Frames in progress and still wanted, so that the source offers none of them twice. A
    // cancelled frame is left out and may come due again.
    std::vector<FrameKey> taken;
    for (Worker& w : workers_) {
        if (!w.live() || !w.busy || w.cancelled) continue;
        if (source_.wanted(w.frame)) {
            taken.push_back(w.frame);
            continue;
        }
        // The worker stays busy until it answers this order; the flag keeps later passes from
        // cancelling it again.
        append(w.outbox, vshot::cancelMessage());
        w.cancelled = true;
    }
    for (;;) {
        auto idle = std::find_if(workers_.begin(), workers_.end(), [](const Worker& w) { return w.live() && !w.busy; });
        const bool mayStart = int(workers_.size()) < most_;
        if (idle == workers_.end() && !mayStart) return;
        FrameKey next{};
        // The source may already speak of another document than the one the workers hold; its
        // frames wait until that one is sent.
        if (!source_.next(taken, next) || next.document != sentDocument_) return;
        const long busy = std::count_if(workers_.begin(), workers_.end(), [](const Worker& w) { return w.live() && w.busy; });
        // Checked only after a frame is picked, because the limit depends on its downsample. The
        // frame is not lost: it was not marked taken and is asked for again.
        if (busy >= busyRoom(next)) return;
        if (idle == workers_.end()) {
            if (!startWorker()) {
                // Ends further attempts. The loop then returns for want of an idle worker, and
                // with no worker at all run() gives up.
                most_ = int(workers_.size());  // the system gives no more
                continue;
            }
            idle = workers_.end() - 1;
        }
        Worker& w = *idle;
        w.busy = true;
        w.cancelled = false;
        w.order = nextOrder_++;
        w.frame = next;
        append(w.outbox, vshot::renderMessage({w.order, next.frame, next.downsample, next.flatten, {next.r, next.g, next.b}}));
        taken.push_back(next);
    }
}

// Worked out once per document and downsample and kept until either changes, so the memory is not
// measured for every frame.
int RenderAhead::busyRoom(const FrameKey& next) {
    if (next.document == roomDocument_ && next.downsample == roomDownsample_) return room_;
    roomDocument_ = next.document;
    roomDownsample_ = next.downsample;
    vshot::ShotSizes sizes = sizes_;
    const long long ds = next.downsample;
    // Rounds up: a width of 1921 at downsample 2 counts as 961.
    sizes.outputPixels = ((width_ + ds - 1) / ds) * ((height_ + ds - 1) / ds);
    // With most_ at 7, a fit of 3 gives 3, a fit of 0 gives 1 and a fit of 12 gives 7. When the
    // room is reported as 0 bytes, most_ alone is the limit.
    const vshot::MemoryRoom room = vshot::memoryRoom();
    // One at least: the frame is one the preview would render, and a worker
    // refuses what its own memory cannot hold.
    room_ = room.bytes ? std::clamp(vshot::largestJobsThatFit(sizes, room.bytes), 1, std::max(1, most_)) : most_;
    return room_;
}

void RenderAhead::answered(Worker& w, const vshot::WireBytes& message) {
    vshot::ServiceAnswer a;
    try {
        a = vshot::readAnswer(message);
    } catch (const vshot::WireError&) {
        return;
    }
    if (!w.busy || a.id != w.order) return;
    w.busy = false;
    // A frame that was finished despite its cancelling is still delivered; a failure after a
    // cancel is dropped.
    const bool cancelled = std::exchange(w.cancelled, false);
    if (a.kind == vshot::ServiceKind::Rendered) source_.rendered(w.frame, a);
    else if (a.kind == vshot::ServiceKind::Failed && !cancelled && source_.wanted(w.frame)) source_.failed(w.frame, a.message);
}

void RenderAhead::exchange(std::vector<Worker>& workers) {
    vshot::WireBytes chunk(kReadChunk);
    for (Worker& w : workers) {
        if (!w.live()) continue;
        while (!w.outbox.empty()) {
            const ssize_t n = ::write(w.orders.get(), w.outbox.data(), w.outbox.size());
            // The rest stays in the outbox, and run() polls for room while it is not empty.
            if (n <= 0) break;  // full (later) or gone (its answers say so)
            w.outbox.erase(w.outbox.begin(), w.outbox.begin() + n);
        }
        bool gone = false;
        for (;;) {
            const ssize_t n = ::read(w.answers.get(), chunk.data(), chunk.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) break;
            // Zero is the end of the pipe: the worker holds its write end no more.
            if (n <= 0) {
                gone = true;
                break;
            }
            w.inbox.insert(w.inbox.end(), chunk.begin(), chunk.begin() + n);
        }
        // Taken before the worker is dismissed below, so a frame answered just before a crash
        // still counts.
        vshot::WireBytes message;
        while (vshot::takeMessage(w.inbox, message)) answered(w, message);
        if (!gone) continue;
        // Ended (crashed on a frame, or killed): its frame is due again, for another.
        w.answers.reset();
        w.orders.reset();
        w.process.signal(SIGTERM);
        w.process.waitForEnd();
        w.busy = false;
        --running_;
    }
}

void RenderAhead::run() {
    workers_.reserve(size_t(std::max(0, most_)));
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
        }
        queueWork();
        // With most_ at 3, two ended workers still leave one start; after the third has ended
        // nothing can come any more, and waiting would be pointless.
        if (running_ == 0 && int(workers_.size()) >= most_) {
            given_up_ = true;  // every worker has ended: the preview renders ahead itself
            if (source_.workersGone) source_.workersGone();
            return;
        }
        std::vector<pollfd> fds{{wake_.read.get(), POLLIN, 0}};
        for (const Worker& w : workers_) {
            if (!w.live()) continue;
            fds.push_back({w.answers.get(), POLLIN, 0});
            // Asked for only with bytes to send: an empty pipe is always writable, and poll()
            // would return at once, over and over.
            if (!w.outbox.empty()) fds.push_back({w.orders.get(), POLLOUT, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
        char drained[64];
        // Drained before the state is read again at the top of the loop, so a wake that comes
        // later causes one more pass instead of being swallowed.
        while (::read(wake_.read.get(), drained, sizeof drained) > 0) {
        }
        exchange(workers_);
    }
}

}  // namespace studio
