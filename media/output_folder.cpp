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
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
#else
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

namespace {

// The process id in ".NAME.tmp-PID" when NAME is one of `names`, else 0.
long temporaryOwner(const std::string& entry, const std::set<std::string>& names) {
    const size_t mark = entry.rfind(".tmp-");
    if (entry.size() < 2 || entry[0] != '.' || mark == std::string::npos || mark < 2) return 0;
    const std::string digits = entry.substr(mark + 5);
    if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    if (!names.count(entry.substr(1, mark - 1))) return 0;
    return std::strtol(digits.c_str(), nullptr, 10);
}

}  // namespace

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

size_t removeStaleTemporaries(const std::string& folder, const std::set<std::string>& names) {
    namespace fs = std::filesystem;
    size_t removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
        const long pid = temporaryOwner(it->path().filename().string(), names);
        if (pid <= 0 || processRuns(pid)) continue;
        std::error_code gone;
        if (it->is_regular_file(gone) && fs::remove(it->path(), gone)) ++removed;
    }
    return removed;
}

}  // namespace vmedia
