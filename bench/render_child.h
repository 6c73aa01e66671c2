// Runs a piece of work in a forked child and hands its plain-data report back
// through a pipe, so that its memory and its context start fresh. Fork before
// anything has started threads.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <type_traits>

namespace benchrender {

template <typename Report, typename Work>
bool runInChild(Report& report, Work work) {
    static_assert(std::is_trivially_copyable<Report>::value, "the report crosses a pipe");
    int fds[2];
    if (::pipe(fds) != 0) return false;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        ::close(fds[0]);
        const Report result = work();
        const char* p = reinterpret_cast<const char*>(&result);
        std::size_t left = sizeof result;
        while (left > 0) {
            const ssize_t n = ::write(fds[1], p, left);
            if (n <= 0) break;
            p += n;
            left -= std::size_t(n);
        }
        ::close(fds[1]);
        std::fflush(nullptr);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::size_t got = 0;
    char* p = reinterpret_cast<char*>(&report);
    while (got < sizeof report) {
        const ssize_t n = ::read(fds[0], p + got, sizeof report - got);
        if (n <= 0) break;
        got += std::size_t(n);
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return got == sizeof report;
}

}  // namespace benchrender
