// The few POSIX signal calls the shot renderer makes (sigaction, sigemptyset),
// over the C runtime's signal(). Windows has no sigaction; its runtime raises
// SIGINT on Ctrl+C and SIGTERM on request, which is all the renderer listens to.
// Given to the composition sources of the Windows build with -include.
#pragma once

#include <sys/types.h>

#include <csignal>

typedef _sigset_t sigset_t;

struct sigaction {
    void (*sa_handler)(int);
    sigset_t sa_mask;
    int sa_flags;
};

#define SA_RESTART 0

inline int sigemptyset(sigset_t* set) {
    *set = 0;
    return 0;
}

inline int sigaction(int sig, const struct sigaction* act, struct sigaction* old) {
    void (*previous)(int) = act ? std::signal(sig, act->sa_handler) : std::signal(sig, SIG_DFL);
    if (previous == SIG_ERR) return -1;
    if (!act) std::signal(sig, previous);  // only asked what is installed
    if (old) {
        old->sa_handler = previous;
        old->sa_mask = 0;
        old->sa_flags = 0;
    }
    return 0;
}
