/*
 * Keeps the last SIGINT or SIGTERM in one process-wide flag for interruptSignal to poll. Making a
 * guard clears the flag; destroying it restores the old handlers but leaves the flag readable.
 */
#include "cli/composition/interrupt.h"

namespace comp {

namespace {

// A type that a signal handler may portably write.
volatile std::sig_atomic_t received = 0;

void note(int signal) { received = signal; }

}  // namespace

int interruptSignal() { return received; }

InterruptGuard::InterruptGuard() {
    received = 0;
    struct sigaction action {};
    action.sa_handler = note;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // file writes carry on; poll() still wakes with EINTR
    sigaction(SIGINT, &action, &previousInt_);
    sigaction(SIGTERM, &action, &previousTerm_);
}

InterruptGuard::~InterruptGuard() {
    sigaction(SIGINT, &previousInt_, nullptr);
    sigaction(SIGTERM, &previousTerm_, nullptr);
}

}  // namespace comp
