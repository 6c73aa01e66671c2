#include "shot/memory_room.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/resource.h>
#endif

namespace vshot {

#ifdef _WIN32
MemoryRoom memoryRoom() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    MemoryRoom room;
    // A 32-bit process cannot hold more than its address space, however much is installed.
    if (GlobalMemoryStatusEx(&status)) room.bytes = std::min<uint64_t>(status.ullAvailPhys, status.ullAvailVirtual);
    return room;
}
#else
namespace {

// A cgroup reports "no limit" as the largest page-aligned number, or "max".
constexpr uint64_t kNoLimit = uint64_t(1) << 60;

uint64_t meminfoValue(const std::string& key) {
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        std::istringstream fields(line);
        std::string name;
        uint64_t kilobytes = 0;
        if (fields >> name >> kilobytes && name == key) return kilobytes * 1024;
    }
    return 0;
}

// The first number in FILE; kNoLimit for "max" or a file that cannot be read.
uint64_t numberIn(const std::string& file) {
    std::ifstream in(file);
    std::string word;
    if (!(in >> word) || word == "max") return kNoLimit;
    try {
        return std::stoull(word);
    } catch (const std::exception&) {
        return kNoLimit;
    }
}

uint64_t statValue(const std::string& file, const std::string& key) {
    std::ifstream in(file);
    std::string name;
    uint64_t value = 0;
    while (in >> name >> value)
        if (name == key) return value;
    return 0;
}

struct Hierarchy {
    std::string mountPoint, mountRoot, path;  // path: the process's cgroup within it
    bool v2 = false;
};

// The memory hierarchies this process is in, as /proc/self/cgroup and
// /proc/self/mountinfo give them (v1: the "memory" controller; v2: the unified one).
std::vector<Hierarchy> memoryHierarchies() {
    std::string v1Path, v2Path;
    bool v1 = false, v2 = false;
    std::ifstream groups("/proc/self/cgroup");
    for (std::string line; std::getline(groups, line);) {
        const size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        std::istringstream controllers(line.substr(first + 1, second - first - 1));
        for (std::string c; std::getline(controllers, c, ',');)
            if (c == "memory") v1 = true, v1Path = line.substr(second + 1);
        if (line.compare(0, 3, "0::") == 0) v2 = true, v2Path = line.substr(3);
    }
    std::vector<Hierarchy> out;
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point, word;
        fields >> id >> parent >> device >> root >> point;
        while (fields >> word && word != "-") {}
        std::string type, source, options;
        fields >> type >> source >> options;
        const bool memoryV1 = type == "cgroup" && ("," + options + ",").find(",memory,") != std::string::npos;
        if (memoryV1 && v1) out.push_back({point, root, v1Path, false});
        if (type == "cgroup2" && v2) out.push_back({point, root, v2Path, true});
    }
    return out;
}

// The cgroup with the least room left, from the process's own up to the top of
// what this mount shows. Usage counts page cache; the inactive part of it is
// given back before anything is killed.
void takeCgroupRoom(const Hierarchy& h, MemoryRoom& room) {
    if (h.path.compare(0, h.mountRoot.size(), h.mountRoot) != 0) return;
    std::string path = h.path.substr(h.mountRoot == "/" ? 0 : h.mountRoot.size());
    while (true) {
        const std::string dir = h.mountPoint + (path == "/" ? "" : path);
        const uint64_t limit = numberIn(dir + (h.v2 ? "/memory.max" : "/memory.limit_in_bytes"));
        if (limit < kNoLimit) {
            const uint64_t usage = numberIn(dir + (h.v2 ? "/memory.current" : "/memory.usage_in_bytes"));
            const uint64_t inactive = statValue(dir + "/memory.stat", h.v2 ? "inactive_file" : "total_inactive_file");
            const uint64_t used = usage < kNoLimit ? usage - std::min(usage, inactive) : 0;
            const uint64_t left = limit - std::min(limit, used);
            if (room.bytes == 0 || left < room.bytes) {
                room.bytes = left;
                room.holder = "the memory cgroup " + (path.empty() ? "/" : path);
                room.limit = limit;
            }
        }
        if (path.empty() || path == "/") break;
        const size_t slash = path.rfind('/');
        path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    }
}

// What the address-space limit leaves this process, 0 when there is none.
uint64_t addressSpaceLeft() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
    uint64_t mapped = 0;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 7, "VmSize:") == 0) mapped = std::stoull(line.substr(7)) * 1024;
    return std::max<uint64_t>(1, uint64_t(limit.rlim_cur) - std::min<uint64_t>(limit.rlim_cur, mapped));
}

}  // namespace

MemoryRoom memoryRoom() {
    MemoryRoom room;
    room.bytes = meminfoValue("MemAvailable:");
    for (const Hierarchy& h : memoryHierarchies()) takeCgroupRoom(h, room);
    room.perProcess = addressSpaceLeft();
    return room;
}
#endif

}  // namespace vshot
