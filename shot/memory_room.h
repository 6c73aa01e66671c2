// How much memory a shot may take here: the least of what the machine has free,
// what the memory cgroup the process runs in (a Slurm task's --mem, a container)
// leaves under its limit, and what the address-space limit (ulimit -v) leaves
// each process. MemAvailable shows neither limit: a shot judged by it alone is
// killed by the kernel halfway, or fails on an allocation.
#pragma once

#include <cstdint>
#include <string>

namespace vshot {

struct MemoryRoom {
    uint64_t bytes = 0;               // what the shot may take in all; 0 when unknown
    std::string holder = "this machine";  // whose room it is, as a refusal names it
    uint64_t limit = 0;               // the holder's limit, when it is a cgroup
    uint64_t perProcess = 0;          // what each process may still map; 0 when unlimited
};

MemoryRoom memoryRoom();

}  // namespace vshot
