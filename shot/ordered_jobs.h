// Jobs run on a few threads of their own and taken back in the order they were
// given: a video's frames are read and converted ahead of the encoder, which
// takes them one after the other.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace vshot {

class OrderedJobs {
public:
    // Up to `threads` jobs at once; 0 runs each job as it is given (and so does
    // a build without threads, or a process that cannot start one).
    explicit OrderedJobs(int threads);
    // Waits for the jobs that have started; those not started are dropped.
    ~OrderedJobs();
    OrderedJobs(const OrderedJobs&) = delete;
    OrderedJobs& operator=(const OrderedJobs&) = delete;

    void give(std::function<void()> job);
    // Waits for the oldest job not yet taken; rethrows what it threw.
    void takeOldest();
    bool oldestDone() const;
    // Given and not yet taken.
    size_t waiting() const;

    // Threads worth giving a reader beside an encoder that has threads of its own.
    static int threadsBesideEncoder();

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace vshot
