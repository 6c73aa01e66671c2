/*
 * Runs one render at a time as a child process and turns what it writes into a status the page can
 * read. start() checks the form and writes the temporary copy; launch() spawns the child with two
 * pipes and hands their read ends to a watcher thread. watch() passes incoming lines through
 * Listener into the status fields, then removes the copy and reaps the child. Those fields are
 * shared with the threads calling status() and cancel(), so mutex_ guards them. publish() takes
 * that same mutex through status(), so it must be called with the mutex free.
 */
#include "studio/shot_job.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "media/atomic_file.h"
#include "shot/shot_request.h"
#include "shot/shot_words.h"
#include "shot/worker_protocol.h"

namespace studio {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr int kMaxJobs = 64;
// As a log shows it: a frame's end at once, else a line every ten seconds.
constexpr std::chrono::seconds kProgressInterval(10);

// Falls back to the path as given when no relative form exists, so a written file is still listed.
// With folder /work/comp, /work/comp/out/a.png becomes out/a.png.
std::string relativeTo(const std::string& folder, const std::string& path) {
    std::error_code ec;
    const fs::path rel = fs::relative(fs::path(path), fs::path(folder), ec);
    return ec || rel.empty() ? path : rel.string();
}

// Lines as they come in on a descriptor; false once it is closed.
bool readLines(int fd, std::string& pending, const std::function<void(const std::string&)>& take) {
    // One read per call: the caller has just polled, so this read does not block, and a busy pipe
    // cannot keep the other one waiting.
    char buf[4096];
    ssize_t n;
    // A signal during the read is no end of the pipe; without the retry the descriptor would be
    // given up early.
    while ((n = ::read(fd, buf, sizeof buf)) < 0 && errno == EINTR) {
    }
    if (n <= 0) return false;
    pending.append(buf, size_t(n));
    size_t nl;
    // A read may end in the middle of a line. With "ab" pending and "c\nde" read, take gets "abc"
    // and "de" waits for the next call.
    while ((nl = pending.find('\n')) != std::string::npos) {
        const std::string line = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        take(line);
    }
    return true;
}

// The shot the form asks for, of the page's copy of the composition.
vshot::ShotRequest shotRequest(const std::string& composition, const std::string& folder, const ShotForm& form) {
    vshot::ShotRequest shot;
    shot.composition = composition;
    // Joining works only for a relative output: an absolute right-hand side would replace the
    // folder. outputPatternRefusal() turns a leading / away before this runs.
    shot.output = (fs::path(folder) / form.output).string();
    shot.frames = form.frames;
    shot.jobs = form.jobs;
    return shot;
}

}  // namespace

// Judges the text alone and never touches the disk; links are outputFolderRefusal()'s matter. The
// empty test comes first because front() and back() need a character.
std::string outputPatternRefusal(const std::string& pattern) {
    if (pattern.empty()) return "give an output pattern such as out/frame_####.png";
    if (pattern.size() > 200) return "the output pattern is longer than 200 characters";
    if (pattern.front() == '/') return "the output pattern is relative to the composition's folder; drop the leading /";
    if (pattern.back() == '/') return "the output pattern names a folder, not a file";
    // The cast keeps the bytes of UTF-8 letters, negative where char is signed, from counting as
    // control characters.
    for (char c : pattern)
        if (static_cast<unsigned char>(c) < 32 || c == '\\') return "the output pattern holds a control character or a backslash";
    size_t at = 0;
    // Walks the parts between slashes: "out/a.png" gives "out", then from position 4 "a.png", the
    // last. "out//a.png" gives an empty part at 4 and is refused.
    while (at <= pattern.size()) {
        const size_t end = pattern.find('/', at);
        const std::string part = pattern.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (part.empty() || part == "." || part == "..")
            return "\"" + pattern + "\" leaves the composition's folder or has an empty part; use a path such as out/frame_####.png";
        // Tested after "." and "..", which have their own message. It also keeps an output from
        // taking the name of the job's temporary copy, which starts with a dot.
        if (part.front() == '.') return "\"" + part + "\": output names do not start with a dot";
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return "";
}

// Reads the disk: the folder itself must exist, while the pattern's folders may not yet.
std::string outputFolderRefusal(const std::string& folder, const std::string& pattern) {
    std::error_code ec;
    const fs::path root = fs::canonical(folder, ec);
    if (ec) return "cannot resolve the composition's folder " + folder + ": " + ec.message();
    // Folders still to be made resolve as written: the pattern holds no "..".
    const fs::path real = fs::weakly_canonical(root / fs::path(pattern).parent_path(), ec);
    if (ec) return "cannot resolve the output folder of " + pattern + ": " + ec.message();
    // Compares whole path parts, not characters. For root /work/comp, /work/comp/out runs through
    // all of root and is inside; /work/comp2/out differs at "comp2" and is not, though its text
    // begins the same.
    const auto inside = std::mismatch(root.begin(), root.end(), real.begin(), real.end()).first == root.end();
    if (!inside)
        return "\"" + pattern + "\" is written to " + real.string() + " (through a link), outside the composition's folder " +
               root.string();
    return "";
}

// What the page shows of the child's events: the files written, the status
// line, and the messages in the command line's own words.
class ShotJob::Listener : public vshot::ShotEvents {
public:
    explicit Listener(ShotJob& job) : job_(job) {}

    void warning(const std::string& line) override { say("warning: " + line); }
    void notice(const std::string& line) override { say(line); }
    void progressed(const vshot::ShotProgress& progress, bool frameEnded) override {
        std::lock_guard<std::mutex> lock(job_.mutex_);
        const auto now = std::chrono::steady_clock::now();
        // Returning here leaves changed_ alone, so nothing is published. After a line shown at 0
        // s, updates at 3 s and 9 s are dropped and one at 10 s is shown; a frame's end is shown
        // whenever it comes and restarts the interval.
        if (!frameEnded && now - job_.progressShown_ < kProgressInterval) return;
        job_.progressShown_ = now;
        job_.progress_ = vshot::progressLine(progress);
        changed_ = true;
    }
    void frameWritten(int, const std::string& path) override {
        std::lock_guard<std::mutex> lock(job_.mutex_);
        job_.written_.push_back(relativeTo(job_.folder_, path));
        changed_ = true;
    }
    void frameFailed(int frame, const std::string& message) override {
        std::lock_guard<std::mutex> lock(job_.mutex_);
        // Kept twice: as data for the page in failed_, and as a line of text in messages_.
        job_.failed_.push_back(json{{"frame", frame}, {"message", message}});
        job_.messages_.push_back("voxtera: " + vshot::frameFailedLine(frame, message));
        changed_ = true;
    }
    void unusable(const std::string& message) override { say(message); }
    void videoWritten(const std::string& path, long long frames) override {
        std::lock_guard<std::mutex> lock(job_.mutex_);
        job_.written_.push_back(relativeTo(job_.folder_, path) + " (" + std::to_string(frames) + " frames)");
        changed_ = true;
    }
    // Leaves state_ alone: the shot stays "running" until watch() has reaped the child, so a
    // status can hold a summary and still say "running".
    void finished(const vshot::ShotSummary& s) override {
        std::lock_guard<std::mutex> lock(job_.mutex_);
        json failures = json::array();
        for (const auto& [frame, message] : s.failures) failures.push_back(json{{"frame", frame}, {"message", message}});
        job_.summary_ = json{{"total", s.total},
                             {"written", s.written},
                             {"renderedElsewhere", s.renderedElsewhere},
                             {"interrupted", s.interrupted},
                             {"failures", failures},
                             {"elapsedSeconds", s.elapsedSeconds}};
        for (const std::string& line : vshot::summaryLines(s, true)) job_.messages_.push_back("voxtera: " + line);
        changed_ = true;
    }
    // Words the child wrote itself (an error before its shot began).
    void childSaid(const std::string& line) {
        if (line.empty()) return;
        std::lock_guard<std::mutex> lock(job_.mutex_);
        job_.messages_.push_back(line);
        changed_ = true;
    }
    // Whether anything changed since last asked.
    bool takeChange() { return std::exchange(changed_, false); }

private:
    // childSaid() takes the mutex, which is not recursive, so say() must not be called with it
    // held.
    void say(const std::string& line) { childSaid("voxtera: " + line); }
    ShotJob& job_;
    bool changed_ = false;  // the watcher's own
};

ShotJob::ShotJob(std::string executable, std::string pluginPath, std::function<void(const nlohmann::json&)> events)
    : executable_(std::move(executable)), pluginPath_(std::move(pluginPath)), events_(std::move(events)) {}

// The watcher uses this object's fields to its end, and destroying a joinable std::thread
// terminates the program, so the join must come before the members go. It lasts as long as the
// child takes to end after the interrupt.
ShotJob::~ShotJob() {
    cancel();
    if (watcher_.joinable()) watcher_.join();
}

// The lock is held from the state check through launch(), so two calls at once cannot both find no
// shot running. The form is checked before anything is written to disk.
void ShotJob::start(const std::string& folder, const std::string& compositionName, const std::string& text,
                    int frameTotal, const ShotForm& form) {
    std::string notStarted;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (state_ == "running") throw std::runtime_error("a shot is rendering; cancel it or wait for it to end");
        if (const std::string refusal = outputPatternRefusal(form.output); !refusal.empty())
            throw std::runtime_error(refusal);
        if (form.jobs < 1 || form.jobs > kMaxJobs)
            throw std::runtime_error("Jobs " + std::to_string(form.jobs) + ": use 1 to " + std::to_string(kMaxJobs));
        if (watcher_.joinable()) watcher_.join();
        // "scene.json" in process 4242 gives ".scene.studio-shot-4242.json". The PID in the name
        // is what later tells removeDeadTemporaries() whether its studio is still alive.
        const std::string temporary =
            (fs::path(folder) / ("." + fs::path(compositionName).stem().string() + ".studio-shot-" +
                                 std::to_string(::getpid()) + ".json"))
                .string();
        vmedia::writeFileAtomically(temporary, std::vector<uint8_t>(text.begin(), text.end()));
        notStarted = launch(folder, temporary, frameTotal, form);
    }
    // launch() has already recorded the failure in the status; it is sent only here because
    // status() locks the mutex again.
    if (!notStarted.empty()) publish();
}

// Under the lock.
std::string ShotJob::launch(const std::string& folder, const std::string& temporary, int frameTotal,
                            const ShotForm& form) {
    vshot::PipeEnds events, messages;
    if (!vshot::makePipe(events, true) || !vshot::makePipe(messages, true)) {
        // Taken first, since removing the file may change errno.
        const std::string reason = std::strerror(errno);
        std::error_code ec;
        fs::remove(temporary, ec);
        throw std::runtime_error("cannot start the shot: no pipe (" + reason + ")");
    }
    std::vector<std::string> args = {executable_, "--plugin", pluginPath_, "render"};
    for (std::string& word : shotRequest(temporary, folder, form).toArgs()) args.push_back(std::move(word));
    // The child is told the descriptor by number, so the same descriptor must also be listed in
    // setup.passOn.
    args.insert(args.end(), {"--events-fd", std::to_string(events.write.get())});
    vshot::ChildSetup setup;
    // Both standard streams share one pipe, so their lines arrive in the order they were written.
    setup.out = setup.err = messages.write.get();
    setup.passOn = {events.write.get()};
    // Its own process group: a Ctrl-C at the terminal reaches the studio, which
    // then cancels the shot itself. It dies with the studio, even one killed
    // outright, getting the interrupt Cancel sends. (The signal follows the
    // starting thread, one of the server's, which live as long as the studio.)
    setup.ownProcessGroup = true;
    setup.parentDeathSignal = SIGINT;
    int error = 0;
    vshot::ChildProcess child = vshot::spawnProgram(args, setup, error);
    // A pipe reads as ended only when its last writer has closed it. With these copies left open,
    // watch() would wait forever after the child had gone.
    events.write.reset();
    messages.write.reset();

    // From here the status describes the new shot. A pipe failure throws above this point and
    // leaves the previous shot's status as it was.
    cancelRequested_ = false;
    total_ = frameTotal;
    exitStatus_ = -1;
    folder_ = folder;
    written_.clear();
    messages_.clear();
    progress_.clear();
    progressShown_ = {};
    failed_ = json::array();
    summary_ = nullptr;
    // No watcher runs in this case, so the temporary is removed and the final state set here.
    if (!child.running()) {
        std::error_code ec;
        fs::remove(temporary, ec);
        state_ = "failed";
        exitStatus_ = 127;  // as a shell says of a program it cannot run
        messages_.push_back("voxtera: cannot start " + executable_ + ": " + std::strerror(error));
        return messages_.back();
    }
    // Set before the thread starts, because watch() uses child_ without a check. The watcher
    // cannot write its closing state before start() releases the lock.
    child_.emplace(std::move(child));
    state_ = "running";
    watcher_ = std::thread(&ShotJob::watch, this, std::move(events.read), std::move(messages.read), temporary);
    return "";
}

// Only asks: the state stays "running" until watch() sees the child end. Without a running shot it
// does nothing.
void ShotJob::cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != "running" || !child_) return;
    cancelRequested_ = true;
    // Sent under the lock in which watch() reaps the child and clears child_, so the PID still
    // belongs to this child.
    child_->signal(SIGINT);
}

json ShotJob::status() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return json{{"state", state_},       {"total", total_},       {"written", written_},
                {"messages", messages_}, {"progress", progress_}, {"exitStatus", exitStatus_},
                {"failed", failed_},     {"summary", summary_}};
}

void ShotJob::publish() {
    // status() has released the mutex by the time the callback runs, so the callback may itself
    // ask for the status.
    if (events_) events_(status());
}

void ShotJob::watch(vshot::FileDescriptor events, vshot::FileDescriptor messages, std::string temporary) {
    Listener listener(*this);
    std::string pending[2];
    // Index 0 is the events pipe and index 1 the child's own output; the loop below tells them
    // apart by it.
    pollfd fds[2] = {{events.get(), POLLIN, 0}, {messages.get(), POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A closed pipe with nothing left to read may report POLLHUP without POLLIN. Passing
            // over it would make poll return at once, again and again.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const bool more = readLines(fds[i].fd, pending[i], [&](const std::string& line) {
                // A line on the events pipe that is not taken as an event is shown as a message
                // rather than lost.
                if (i == 1) listener.childSaid(line);
                else if (!vshot::deliverShotEvent(line, listener)) listener.childSaid(line);
            });
            if (!more) {
                // poll ignores an entry with a negative descriptor, so the other pipe keeps its
                // index.
                fds[i].fd = -1;
                --open;
            }
        }
        // Once per round, not per line: fifty lines in one read give one status.
        if (listener.takeChange()) publish();
    }
    // After a failed poll the child may still be writing. With the read ends closed its writes
    // fail instead of blocking on a full pipe, which would hold up the wait below.
    events.reset();
    messages.reset();
    // Ended, not yet reaped: Cancel may still signal it meanwhile without
    // reaching another process.
    child_->awaitEnd();
    std::error_code ec;
    // Must come while the state is still "running": a new shot of the same composition uses the
    // same name, and a later removal could take its copy away.
    fs::remove(temporary, ec);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const int status = child_->waitForEnd();
        child_.reset();
        // Follows the shell: a child killed by SIGINT, signal 2, gives 128 + 2 = 130.
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // Status 0 wins over a cancel that came too late to matter. 130 counts as cancelled even
        // without one from here, as the child was then interrupted some other way.
        if (exitStatus_ == 0) state_ = "done";
        else if (cancelRequested_ || exitStatus_ == 130) state_ = "cancelled";
        else state_ = "failed";
    }
    publish();
}

}  // namespace studio
