/*
 * Splits work over threads and picks how many to use. runParts starts one thread per part except
 * the last, which the caller runs itself, and returns only when all have ended. finishAll lets
 * several threads draw numbered pieces from one shared counter, so a quick thread takes over more
 * of them.
 */
#include "render/pixel_threads.h"

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>
#include <unistd.h>

#include <system_error>
#include <thread>
#endif

namespace vx {

namespace {

constexpr int kMostThreads = 64;

int usableCores() {
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return static_cast<int>(info.dwNumberOfProcessors);
#else
    // The affinity mask comes first, so a process pinned to 2 of 16 cores counts 2.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));
#endif
}

// One part, its exception kept for the calling thread.
struct Part {
    const std::function<void(int)>* work = nullptr;
    int index = 0;
    std::exception_ptr failure;
    // An exception leaving a thread's entry function would end the process, so it is held here
    // until runParts rethrows it.
    void run() {
        try {
            (*work)(index);
        } catch (...) {
            failure = std::current_exception();
        }
    }
};

#if defined(_WIN32)
DWORD WINAPI runPart(LPVOID part) {
    static_cast<Part*>(part)->run();
    return 0;
}
#endif

void yieldThread() {
#if defined(_WIN32)
    SwitchToThread();
#else
    sched_yield();
#endif
}

}  // namespace

// fetch_add hands each piece to one thread only. The release on done_ pairs with the acquire in
// the final wait, so a normal return means the results of the other threads' pieces are visible
// too.
void SharedPieces::finishAll() {
    for (int piece = next_.fetch_add(1); piece < count_; piece = next_.fetch_add(1)) {
        try {
            piece_(piece);
        } catch (...) {
            done_.fetch_add(1, std::memory_order_release);  // no part waits on it for ever
            throw;
        }
        done_.fetch_add(1, std::memory_order_release);
    }
    while (done_.load(std::memory_order_acquire) < count_) yieldThread();
}

int pixelThreads() {
    int threads = usableCores();
    if (const char* set = std::getenv("LP_NUM_THREADS")) {
        char* end = nullptr;
        errno = 0;
        const long n = std::strtol(set, &end, 10);
        // Only a complete, non-negative number overrides the core count: "4x" is ignored, "100"
        // gives 64, and "0" ends up as 1 below.
        if (end != set && *end == '\0' && errno == 0 && n >= 0) threads = n > kMostThreads ? kMostThreads : static_cast<int>(n);
    }
    if (threads < 1) return 1;
    return threads > kMostThreads ? kMostThreads : threads;
}

void runParts(int count, const std::function<void(int)>& work) {
    if (count <= 0) return;
    std::vector<Part> parts(static_cast<std::size_t>(count));
    // The threads keep pointers into parts, so it must not be resized from here on.
    for (int i = 0; i < count; ++i) parts[static_cast<std::size_t>(i)] = Part{&work, i, nullptr};
    std::vector<bool> onCaller(parts.size(), false);
#if defined(_WIN32)
    std::vector<HANDLE> started(parts.size(), nullptr);
    for (int i = 0; i + 1 < count; ++i) {
        started[static_cast<std::size_t>(i)] = CreateThread(nullptr, 0, runPart, &parts[static_cast<std::size_t>(i)], 0, nullptr);
        if (!started[static_cast<std::size_t>(i)]) onCaller[static_cast<std::size_t>(i)] = true;
    }
#else
    std::vector<std::thread> started(parts.size());
    for (int i = 0; i + 1 < count; ++i) {
        try {
            started[static_cast<std::size_t>(i)] = std::thread([&parts, i] { parts[static_cast<std::size_t>(i)].run(); });
        } catch (const std::system_error&) {
            onCaller[static_cast<std::size_t>(i)] = true;
        }
    }
#endif
    onCaller.back() = true;
    // Parts whose thread could not be started run here one after another, so no part may wait for
    // a later one to begin.
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (onCaller[i]) parts[i].run();
#if defined(_WIN32)
    for (HANDLE h : started) {
        if (!h) continue;
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h);
    }
#else
    for (std::thread& t : started)
        if (t.joinable()) t.join();
#endif
    // Rethrown only after every thread has ended, since they still use parts and work. The lowest
    // failed index wins; other failures are dropped.
    for (const Part& p : parts)
        if (p.failure) std::rethrow_exception(p.failure);
}

}  // namespace vx
