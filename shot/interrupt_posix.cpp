/*
 * Replaces the process's SIGINT and SIGTERM actions while a guard lives and puts the saved ones
 * back afterwards.
 */
#include <signal.h>

#include "shot/interrupt.h"

namespace vshot {

struct InterruptGuard::Previous {
    struct sigaction interrupt {}, terminate {};
};

InterruptGuard::InterruptGuard() : previous_(std::make_unique<Previous>()) {
    // Cleared before the handlers go in, so a signal from an earlier render does not stop this
    // one.
    clearInterrupt();
    struct sigaction action {};
    action.sa_handler = noteInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // file writes carry on; poll() still wakes with EINTR
    sigaction(SIGINT, &action, &previous_->interrupt);
    sigaction(SIGTERM, &action, &previous_->terminate);
}

InterruptGuard::~InterruptGuard() {
    sigaction(SIGINT, &previous_->interrupt, nullptr);
    sigaction(SIGTERM, &previous_->terminate, nullptr);
}

}  // namespace vshot
