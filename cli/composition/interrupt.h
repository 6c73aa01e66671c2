// SIGINT and SIGTERM while a shot renders: the handler only notes the signal; the
// renderer polls it (the plug-in through the host's progress callback).
#pragma once

#include <csignal>

namespace comp {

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
    struct sigaction previousInt_ {}, previousTerm_ {};
};

}  // namespace comp
