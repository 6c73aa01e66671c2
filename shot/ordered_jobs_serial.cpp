// The Windows build's runtime has no threads: every job runs as it is given.
#include <deque>
#include <exception>

#include "shot/ordered_jobs.h"

namespace vshot {

struct OrderedJobs::State {
    std::deque<std::exception_ptr> failures;  // a job's outcome, oldest first
};

OrderedJobs::OrderedJobs(int) : s_(std::make_unique<State>()) {}

OrderedJobs::~OrderedJobs() = default;

void OrderedJobs::give(std::function<void()> job) {
    std::exception_ptr failure;
    try {
        job();
    } catch (...) {
        failure = std::current_exception();
    }
    s_->failures.push_back(failure);
}

void OrderedJobs::takeOldest() {
    if (s_->failures.empty()) return;
    const std::exception_ptr failure = s_->failures.front();
    s_->failures.pop_front();
    if (failure) std::rethrow_exception(failure);
}

bool OrderedJobs::oldestDone() const { return !s_->failures.empty(); }

size_t OrderedJobs::waiting() const { return s_->failures.size(); }

int OrderedJobs::threadsBesideEncoder() { return 0; }

}  // namespace vshot
