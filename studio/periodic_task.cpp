/*
 * The thread waits on a condition variable, not in a plain sleep, so destruction ends a long
 * period at once.
 */
#include "studio/periodic_task.h"

#include <cstdio>
#include <exception>

namespace studio {

PeriodicTask::PeriodicTask(std::chrono::milliseconds period, std::function<void()> task)
    : period_(period), task_(std::move(task)), thread_([this] { loop(); }) {}

PeriodicTask::~PeriodicTask() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void PeriodicTask::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, period_, [this] { return stopping_; })) {
        // Unlocked during the task, so the destructor can set stopping_ meanwhile; the next
        // wait_for sees it before waiting.
        lock.unlock();
        try {
            task_();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "voxtera studio: %s\n", e.what());  // the next run tries again
        }
        lock.lock();
    }
}

}  // namespace studio
