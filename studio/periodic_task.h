// A task run on its own thread every period until the owner is destroyed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace studio {

class PeriodicTask {
public:
    // The first run comes one period after construction.
    PeriodicTask(std::chrono::milliseconds period, std::function<void()> task);
    ~PeriodicTask();  // waits for a run under way, then stops
    PeriodicTask(const PeriodicTask&) = delete;
    PeriodicTask& operator=(const PeriodicTask&) = delete;

private:
    void loop();

    std::chrono::milliseconds period_;
    std::function<void()> task_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;  // last: started once the rest is ready
};

}  // namespace studio
