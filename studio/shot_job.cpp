#include "studio/shot_job.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "media/atomic_file.h"

extern char** environ;

namespace studio {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxJobs = 64;

struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
        read = fds[0];
        write = fds[1];
    }
};

std::string relativeTo(const std::string& folder, const std::string& path) {
    std::error_code ec;
    const fs::path rel = fs::relative(fs::path(path), fs::path(folder), ec);
    return ec || rel.empty() ? path : rel.string();
}

}  // namespace

std::string outputPatternRefusal(const std::string& pattern) {
    if (pattern.empty()) return "give an output pattern such as out/frame_####.png";
    if (pattern.size() > 200) return "the output pattern is longer than 200 characters";
    if (pattern.front() == '/') return "the output pattern is relative to the composition's folder; drop the leading /";
    if (pattern.back() == '/') return "the output pattern names a folder, not a file";
    for (char c : pattern)
        if (static_cast<unsigned char>(c) < 32 || c == '\\') return "the output pattern holds a control character or a backslash";
    size_t at = 0;
    while (at <= pattern.size()) {
        const size_t end = pattern.find('/', at);
        const std::string part = pattern.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (part.empty() || part == "." || part == "..")
            return "\"" + pattern + "\" leaves the composition's folder or has an empty part; use a path such as out/frame_####.png";
        if (part.front() == '.') return "\"" + part + "\": output names do not start with a dot";
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return "";
}

std::string outputFolderRefusal(const std::string& folder, const std::string& pattern) {
    std::error_code ec;
    const fs::path root = fs::canonical(folder, ec);
    if (ec) return "cannot resolve the composition's folder " + folder + ": " + ec.message();
    // Folders still to be made resolve as written: the pattern holds no "..".
    const fs::path real = fs::weakly_canonical(root / fs::path(pattern).parent_path(), ec);
    if (ec) return "cannot resolve the output folder of " + pattern + ": " + ec.message();
    const auto inside = std::mismatch(root.begin(), root.end(), real.begin(), real.end()).first == root.end();
    if (!inside)
        return "\"" + pattern + "\" is written to " + real.string() + " (through a link), outside the composition's folder " +
               root.string();
    return "";
}

ShotJob::ShotJob(std::string executable, std::string pluginPath, std::function<void(const nlohmann::json&)> events)
    : executable_(std::move(executable)), pluginPath_(std::move(pluginPath)), events_(std::move(events)) {}

ShotJob::~ShotJob() {
    cancel();
    if (watcher_.joinable()) watcher_.join();
}

void ShotJob::start(const std::string& folder, const std::string& compositionName, const std::string& text,
                    int frameTotal, const ShotRequest& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ == "running") throw std::runtime_error("a shot is rendering; cancel it or wait for it to end");
    if (const std::string refusal = outputPatternRefusal(request.output); !refusal.empty())
        throw std::runtime_error(refusal);
    if (request.jobs < 1 || request.jobs > kMaxJobs)
        throw std::runtime_error("jobs " + std::to_string(request.jobs) + ": use 1 to " + std::to_string(kMaxJobs));
    if (watcher_.joinable()) watcher_.join();

    const std::string temporary =
        (fs::path(folder) / ("." + fs::path(compositionName).stem().string() + ".studio-shot-" +
                             std::to_string(::getpid()) + ".json"))
            .string();
    vmedia::writeFileAtomically(temporary, std::vector<uint8_t>(text.begin(), text.end()));

    std::vector<std::string> args = {executable_, "--plugin", pluginPath_, "render", temporary,
                                     "-o", (fs::path(folder) / request.output).string(), "--jobs",
                                     std::to_string(request.jobs), "--progress"};
    if (!request.frames.empty()) {
        args.push_back("--frames");
        args.push_back(request.frames);
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    Pipe out, err;
    const pid_t parent = ::getpid();
    sigset_t none;
    sigemptyset(&none);
    // Only async-signal-safe calls between fork and exec: the studio has threads.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The shot dies with the studio, even one killed outright: it gets the
        // interrupt Cancel sends. (The signal follows the forking thread, one of
        // the server's, which live as long as the studio.)
        ::prctl(PR_SET_PDEATHSIG, SIGINT);
        if (::getppid() != parent) ::_exit(127);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(sig, SIG_DFL);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // Its own process group: a Ctrl-C at the terminal reaches the studio,
        // which then cancels the shot itself.
        ::setpgid(0, 0);
        const int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull < 0 || ::dup2(devNull, 0) < 0 || ::dup2(out.write, 1) < 0 || ::dup2(err.write, 2) < 0) ::_exit(127);
        ::execve(executable_.c_str(), argv.data(), environ);
        ::_exit(127);
    }
    const int spawned = pid < 0 ? errno : 0;
    ::close(out.write);
    ::close(err.write);
    if (spawned != 0) {
        ::close(out.read);
        ::close(err.read);
        std::error_code ec;
        fs::remove(temporary, ec);
        throw std::runtime_error("cannot start " + executable_ + ": " + std::strerror(spawned));
    }
    child_ = pid;
    state_ = "running";
    cancelRequested_ = false;
    total_ = frameTotal;
    exitStatus_ = -1;
    folder_ = folder;
    written_.clear();
    messages_.clear();
    progress_.clear();
    watcher_ = std::thread(&ShotJob::watch, this, out.read, err.read, pid, temporary);
}

void ShotJob::cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != "running" || child_ <= 0) return;
    cancelRequested_ = true;
    ::kill(child_, SIGINT);
}

nlohmann::json ShotJob::status() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return nlohmann::json{{"state", state_},      {"total", total_},       {"written", written_},
                          {"messages", messages_}, {"progress", progress_}, {"exitStatus", exitStatus_}};
}

void ShotJob::publish() {
    if (events_) events_(status());
}

void ShotJob::watch(int out, int err, pid_t child, std::string temporary) {
    std::string pending[2];
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
                continue;
            }
            pending[i].append(buf, size_t(n));
            size_t nl;
            bool changed = false;
            while ((nl = pending[i].find('\n')) != std::string::npos) {
                const std::string line = pending[i].substr(0, nl);
                pending[i].erase(0, nl + 1);
                std::lock_guard<std::mutex> lock(mutex_);
                if (i == 0 && line.rfind("wrote ", 0) == 0) written_.push_back(relativeTo(folder_, line.substr(6)));
                else if (i == 1 && line.rfind("frame ", 0) == 0) progress_ = line;
                else if (!line.empty()) messages_.push_back(line);
                changed = true;
            }
            if (changed) publish();
        }
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::error_code ec;
    fs::remove(temporary, ec);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        child_ = -1;
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (exitStatus_ == 0) state_ = "done";
        else if (cancelRequested_ || exitStatus_ == 130) state_ = "cancelled";
        else state_ = "failed";
    }
    publish();
}

}  // namespace studio
