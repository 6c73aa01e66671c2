/*
 * Keeps the last signal noted in a flag of the type a handler may write.
 */
#include "shot/interrupt.h"

#include <csignal>

namespace vshot {

namespace {

volatile std::sig_atomic_t received = 0;

}  // namespace

int interruptSignal() { return received; }

void noteInterrupt(int signal) { received = signal; }

void clearInterrupt() { received = 0; }

}  // namespace vshot
