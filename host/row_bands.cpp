/*
 * Splits work on an image's rows across threads. workThreads picks a count from the processors
 * available, an environment setting and the amount of data; forRowBands cuts the rows into that
 * many contiguous bands and returns once all have finished. Bands run at the same time, so the
 * work function must cope with concurrent calls on separate row ranges.
 */
#include "host/row_bands.h"

#include <algorithm>
#include <exception>
#include <vector>

#if !defined(_WIN32)
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#endif

namespace vhost {

namespace {

constexpr long kMostThreads = 8;
// Below this a thread costs more to start than it saves.
constexpr std::size_t kBandBytes = std::size_t(1) << 20;

}  // namespace

int workThreads(std::size_t bytes, std::size_t bytesPerThread) {
#if defined(_WIN32)
    (void)bytes;
    (void)bytesPerThread;
    return 1;
#else
    long threads = ::sysconf(_SC_NPROCESSORS_ONLN);
    // The affinity mask replaces the online count when it can be read, so a process confined to 2
    // of 16 processors gets 2.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) threads = CPU_COUNT(&set);
    if (const char* given = std::getenv("LP_NUM_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(given, &end, 10);
        // Only a whole, non-negative number counts; "4x" is ignored. Zero is accepted and ends up
        // as one thread below.
        if (end != given && *end == '\0' && n >= 0) threads = n;
    }
    // With 1 MB per thread, 3.5 MB allows 3 threads. The max guards against division by zero.
    const long bySize = static_cast<long>(bytes / std::max<std::size_t>(bytesPerThread, 1));
    threads = std::min({threads, bySize, kMostThreads});
    return threads < 1 ? 1 : static_cast<int>(threads);
#endif
}

void forRowBands(int rows, std::size_t bytesPerRow, const std::function<void(int first, int end)>& work) {
    if (rows <= 0) return;
    // Never more threads than rows, so no band is empty.
    const int threads = std::min(workThreads(std::size_t(rows) * bytesPerRow, kBandBytes), rows);
    if (threads == 1) {
        work(0, rows);
        return;
    }
#if !defined(_WIN32)
    std::exception_ptr failure;
    std::mutex failureLock;
    auto band = [&](int part) {
        try {
            // Each band ends where the next begins: 10 rows on 3 threads give 0-3, 3-6 and 6-10.
            // Using long keeps the product from overflowing int where long is wider.
            work(int(long(rows) * part / threads), int(long(rows) * (part + 1) / threads));
        } catch (...) {
            // An exception leaving a thread's function would end the process, so the first one is
            // kept for the caller and later ones are dropped.
            const std::lock_guard<std::mutex> hold(failureLock);
            if (!failure) failure = std::current_exception();
        }
    };
    std::vector<std::thread> started;
    started.reserve(std::size_t(threads));
    for (int part = 1; part < threads; ++part) {
        try {
            started.emplace_back(band, part);
        } catch (const std::system_error&) {
            band(part);  // no thread to spare: this band on this one
        }
    }
    band(0);
    // Every thread must be joined before the rethrow: they use locals of this function, and
    // destroying a joinable std::thread terminates the process.
    for (std::thread& t : started) t.join();
    if (failure) std::rethrow_exception(failure);
#endif
}

}  // namespace vhost
