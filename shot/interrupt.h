// SIGINT and SIGTERM while a shot renders: the handler only notes the signal; the
// renderer polls it (the plug-in through the host's progress callback).
#pragma once

#include <memory>

namespace vshot {

// The signal received since the guard was made, or 0.
int interruptSignal();

// Installs the handlers for its lifetime and restores the previous ones.
class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    struct Previous;  // the handlers replaced, in the platform's own terms
    std::unique_ptr<Previous> previous_;
};

// For the platform's guard: the handler it installs, and the reset when it is made.
void noteInterrupt(int signal);
void clearInterrupt();

}  // namespace vshot
