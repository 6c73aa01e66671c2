/*
 * Deletes the temporaries that dead studio processes left in a folder. removeDeadTemporaries walks
 * the folder once, has studioTemporaryPid read the owner's PID out of each name, and asks the
 * kernel whether that process still exists. A PID of 0 means "not ours" throughout, so a name that
 * fits neither pattern, or names another host, is left alone.
 */
#include "studio/stale_temporaries.h"

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <filesystem>

namespace studio {

namespace fs = std::filesystem;

namespace {

bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// "PID", or "HOST-PID" / "HOST.PID" for this host; 0 otherwise.
long ownerPid(const std::string& owner, const std::string& host) {
    size_t digits = owner.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(owner[digits - 1]))) --digits;
    // Nine digits at most keep stol in range, whatever the width of long.
    if (digits == owner.size() || owner.size() - digits > 9) return 0;
    // For "box-42" on host "box", digits is 4: the separator sits at 3 and the 3 characters before
    // it must equal the host.
    if (digits > 0 && (owner.compare(0, digits - 1, host) != 0 || digits - 1 != host.size() ||
                       (owner[digits - 1] != '-' && owner[digits - 1] != '.')))
        return 0;
    return std::stol(owner.substr(digits));
}

std::string hostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "";
    return name;
}

// Signal 0 delivers nothing; EPERM means the process exists under another user, so only ESRCH
// counts as gone.
bool processGone(long pid) { return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

}  // namespace

long studioTemporaryPid(const std::string& name, const std::string& host) {
    if (name.size() < 2 || name[0] != '.') return 0;
    const std::string shot = ".studio-shot-";
    if (endsWith(name, ".json")) {
        const size_t at = name.rfind(shot);
        if (at == std::string::npos || at == 0) return 0;
        const size_t from = at + shot.size();
        return ownerPid(name.substr(from, name.size() - 5 - from), host);
    }
    const std::string save = ".json.tmp-";
    const size_t at = name.rfind(save);
    if (at == std::string::npos || at == 0) return 0;
    return ownerPid(name.substr(at + save.size()), host);
}

std::vector<std::string> removeDeadTemporaries(const std::string& folder) {
    std::vector<std::string> removed;
    const std::string host = hostName();
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        const long pid = studioTemporaryPid(name, host);
        // kill() would take 0 as the caller's whole process group.
        if (pid <= 0 || pid == long(::getpid()) || !processGone(pid) || !e.is_regular_file(ec)) continue;
        if (fs::remove(e.path(), ec)) removed.push_back(name);
    }
    return removed;
}

}  // namespace studio
