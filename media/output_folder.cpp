/*
 * Probes whether an output can be created and clears away temporaries that ended runs left.
 * Cleaning reads an owner, host and process id, out of each file name, then decides by whichever
 * test applies: a host listed as dead, a process looked up on this machine, or the file's age for
 * another machine. Doubt keeps the file: a name that does not parse or a time that cannot be read
 * leaves it in place.
 */
#include "media/output_folder.h"

#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "media/atomic_file.h"

namespace vmedia {

bool processRuns(long pid) {
#ifdef _WIN32
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    // Being denied access still proves the process exists, so it counts as running.
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
#else
    // Signal 0 delivers nothing and only checks the target; EPERM means the process exists but may
    // not be signalled.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

namespace {

struct TemporaryOwner {
    std::string host;  // "" for the names of older versions, which ran here
    long pid = 0;      // 0: not a temporary of one of the names
};

// Who wrote ".NAME.tmp-HOST-PID" (or ".NAME.tmp-PID") when NAME is one of `names`.
TemporaryOwner temporaryOwner(const std::string& entry, const std::set<std::string>& names) {
    // ".a.png.tmp-node7-42" has its mark at 6, giving the name "a.png", host "node7" and pid 42.
    // Searching from the end lets NAME contain ".tmp-" itself.
    const size_t mark = entry.rfind(".tmp-");
    if (entry.size() < 2 || entry[0] != '.' || mark == std::string::npos || mark < 2) return {};
    if (!names.count(entry.substr(1, mark - 1))) return {};
    const std::string tag = entry.substr(mark + 5);
    const size_t dash = tag.rfind('-');
    const std::string digits = dash == std::string::npos ? tag : tag.substr(dash + 1);
    if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) return {};
    TemporaryOwner owner;
    owner.host = dash == std::string::npos ? "" : tag.substr(0, dash);
    // "-42" has a dash but no host; accepted, its empty host would be taken for this machine's.
    if (dash != std::string::npos && owner.host.empty()) return {};
    owner.pid = std::strtol(digits.c_str(), nullptr, 10);
    return owner;
}

// A scheduler names nodes "render01"; their host names may be "render01.site.org".
bool isDeadHost(const std::string& tag, const std::set<std::string>& deadHosts) {
    if (tag.empty()) return false;
    // The "_" keeps "node7" from covering "node70".
    for (const std::string& node : deadHosts)
        if (tag == node || tag.rfind(node + "_", 0) == 0) return true;
    return false;
}

bool leftByEndedRun(const std::filesystem::directory_entry& entry, const TemporaryOwner& owner,
                    const std::string& host) {
    if (owner.host.empty() || owner.host == host) return !processRuns(owner.pid);
    std::error_code ec;
    const auto changed = entry.last_write_time(ec);
    if (ec) return false;
    return std::filesystem::file_time_type::clock::now() - changed >
           std::chrono::minutes(kForeignTemporaryMinutes);
}

}  // namespace

// Tries the real creation instead of reading permissions; the file at `path` itself is not opened.
std::string writeProblem(const std::string& path) {
    const std::string temp = temporaryPathFor(path);
    std::remove(temp.c_str());  // left over by an earlier process of the same id
#ifdef _WIN32
    const int fd = ::_open(temp.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
    if (fd < 0) return std::strerror(errno);
#ifdef _WIN32
    ::_close(fd);
#else
    ::close(fd);
#endif
    std::remove(temp.c_str());
    return "";
}

size_t removeStaleTemporaries(const std::string& folder, const std::set<std::string>& names,
                              const std::set<std::string>& deadHosts) {
    namespace fs = std::filesystem;
    size_t removed = 0;
    std::error_code ec;
    const std::string host = thisHostTag();
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
        const TemporaryOwner owner = temporaryOwner(it->path().filename().string(), names);
        if (owner.pid <= 0 || !(isDeadHost(owner.host, deadHosts) || leftByEndedRun(*it, owner, host))) continue;
        // Kept apart from `ec`, which steers the loop: a file that cannot be removed goes
        // uncounted and the scan continues.
        std::error_code gone;
        if (it->is_regular_file(gone) && fs::remove(it->path(), gone)) ++removed;
    }
    return removed;
}

}  // namespace vmedia
