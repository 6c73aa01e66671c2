// Windows has no sigaction; its runtime raises SIGINT on Ctrl+C and SIGTERM on
// request, through signal().
#include <csignal>

#include "shot/interrupt.h"

namespace vshot {

namespace {

using Handler = void (*)(int);

Handler install(int signal, Handler handler) {
    const Handler previous = std::signal(signal, handler);
    return previous == SIG_ERR ? SIG_DFL : previous;
}

}  // namespace

struct InterruptGuard::Previous {
    Handler interrupt = SIG_DFL, terminate = SIG_DFL;
};

InterruptGuard::InterruptGuard() : previous_(std::make_unique<Previous>()) {
    clearInterrupt();
    previous_->interrupt = install(SIGINT, noteInterrupt);
    previous_->terminate = install(SIGTERM, noteInterrupt);
}

InterruptGuard::~InterruptGuard() {
    std::signal(SIGINT, previous_->interrupt);
    std::signal(SIGTERM, previous_->terminate);
}

}  // namespace vshot
