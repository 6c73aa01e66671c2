// The studio's HTTP server with limits httplib 0.11 (Debian 12) does not set: a
// request's header section must arrive whole within a time limit, a size and a
// count of lines, or the connection is refused (431, 408) without httplib ever
// reading it. A connection still waiting for its request gives up its thread
// when every thread is taken and another connection is waiting, so a few slow
// or silent connections never lock the page out.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>

namespace studio {

struct HeaderLimits {
    size_t maxBytes = 16 * 1024;  // request line and header lines together
    int maxLines = 64;
    std::chrono::milliseconds total{5000};  // from the request's first byte
};

// How the wait for a request's header section ended.
enum class HeaderWait { Ready, Closed, Idle, TooLarge, TooManyLines, TooSlow };

struct HeaderSection {
    HeaderWait wait = HeaderWait::Closed;
    size_t bytes = 0;          // the section's length, its empty line included
    size_t contentLength = 0;  // the body it announces
};

// Waits, without reading anything (httplib reads it after), until `socket` holds
// a whole header section; `idle` is how long it may take to start. `stopping`
// ends the wait early.
HeaderSection awaitHeaderSection(int socket, std::chrono::milliseconds idle, const HeaderLimits& limits,
                              const std::function<bool()>& stopping);

// Connections waiting for their next request, oldest first.
class WaitingConnections {
public:
    void add(int socket);
    void remove(int socket);
    // Shuts the oldest down so its thread comes free, when it has waited longer
    // than a client that means to send takes; false when none has.
    bool dropOldest();

private:
    struct Waiting {
        int socket;
        std::chrono::steady_clock::time_point since;
    };
    std::mutex mutex_;
    std::list<Waiting> waiting_;
};

class GuardedHttpServer : public httplib::Server {
public:
    GuardedHttpServer(size_t threads, HeaderLimits limits);

private:
    bool process_and_close_socket(socket_t sock) override;

    HeaderLimits limits_;
    WaitingConnections waiting_;
};

}  // namespace studio
