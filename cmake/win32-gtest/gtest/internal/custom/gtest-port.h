// GoogleTest's customisation point, for the Windows cross build: the win32
// thread model of MinGW's g++ has no std::mutex or std::condition_variable,
// which GoogleTest's own Notification uses. Only GoogleTest's thread helpers
// wait on it (our tests run on one thread), so a polled flag will do; and no
// <windows.h> here, whose macros (min, max, pascal, ...) would reach every test.
#pragma once

#include <atomic>

extern "C" __declspec(dllimport) void __stdcall Sleep(unsigned long milliseconds);

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing {
namespace internal {

class Notification {
public:
    Notification() = default;
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify() { notified_.store(true); }
    void WaitForNotification() {
        while (!notified_.load()) Sleep(1);
    }

private:
    std::atomic<bool> notified_{false};
};

}  // namespace internal
}  // namespace testing
