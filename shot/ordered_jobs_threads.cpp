/*
 * Runs jobs on worker threads and gives back their outcomes in the order the jobs came. give
 * appends to one queue, each worker in serve claims the oldest unstarted entry, and takeOldest
 * waits for the front entry and removes it, so jobs may finish out of order but are taken in
 * order. One mutex guards the queue, the job flags and stopping, and one condition variable
 * announces new work, finished work and shutdown.
 */
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "shot/ordered_jobs.h"

namespace vshot {

struct OrderedJobs::State {
    struct Job {
        std::function<void()> work;
        bool started = false, done = false;
        std::exception_ptr failure;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Job>> jobs;  // oldest first
    bool stopping = false;
    std::vector<std::thread> threads;

    // Called without the lock held. What the job throws is kept in its entry, so that it surfaces
    // on the thread that takes the job.
    static void run(Job& job) {
        try {
            job.work();
        } catch (...) {
            job.failure = std::current_exception();
        }
        // Frees what the job captured now, not when its outcome is taken.
        job.work = nullptr;
    }

    std::shared_ptr<Job> firstUnstarted() const {
        for (const auto& j : jobs)
            if (!j->started) return j;
        return nullptr;
    }

    void serve() {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping) {
            const std::shared_ptr<Job> next = firstUnstarted();
            if (!next) {
                changed.wait(lock);
                continue;
            }
            // Marked under the lock, so no two workers claim the same job.
            next->started = true;
            lock.unlock();
            run(*next);
            lock.lock();
            next->done = true;
            // Workers and the taker wait on the same variable, so all are woken and each checks
            // its own condition again.
            changed.notify_all();
        }
    }
};

OrderedJobs::OrderedJobs(int threads) : s_(std::make_unique<State>()) {
    for (int i = 0; i < threads; ++i) {
        try {
            s_->threads.emplace_back([s = s_.get()] { s->serve(); });
        } catch (const std::system_error&) {
            break;  // fewer threads, or none: the jobs then run as they are given
        }
    }
}

OrderedJobs::~OrderedJobs() {
    {
        // Without the lock, a worker between its test of stopping and its wait could miss the
        // wake-up, and join would hang.
        std::lock_guard<std::mutex> lock(s_->mutex);
        s_->stopping = true;
    }
    s_->changed.notify_all();
    for (std::thread& t : s_->threads) t.join();
}

void OrderedJobs::give(std::function<void()> job) {
    auto entry = std::make_shared<State::Job>();
    entry->work = std::move(job);
    if (s_->threads.empty()) {
        State::run(*entry);
        entry->started = entry->done = true;
    }
    {
        std::lock_guard<std::mutex> lock(s_->mutex);
        s_->jobs.push_back(std::move(entry));
    }
    s_->changed.notify_all();
}

void OrderedJobs::takeOldest() {
    std::unique_lock<std::mutex> lock(s_->mutex);
    if (s_->jobs.empty()) return;
    s_->changed.wait(lock, [&] { return s_->jobs.front()->done; });
    const std::shared_ptr<State::Job> oldest = std::move(s_->jobs.front());
    s_->jobs.pop_front();
    lock.unlock();
    if (oldest->failure) std::rethrow_exception(oldest->failure);
}

bool OrderedJobs::oldestDone() const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    return !s_->jobs.empty() && s_->jobs.front()->done;
}

size_t OrderedJobs::waiting() const {
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->jobs.size();
}

int OrderedJobs::threadsBesideEncoder() {
    const unsigned cores = std::thread::hardware_concurrency();
    // Half the cores, held between 1 and 4: 6 cores give 3 and 16 give 4. An unknown count comes
    // as 0 and gives 1.
    return cores <= 2 ? 1 : int(std::min(4u, cores / 2));
}

}  // namespace vshot
