// The studio's HTTP server with limits httplib 0.11 (Debian 12) does not set.
// One thread accepts every connection and waits, for all of them at once, until
// a connection holds a whole header section: only then does a thread of the
// pool take it, and httplib read it. A connection that has not sent its section
// whole within a time limit from its accept (or from its last answer), or sends
// one over a size or a count of lines, is refused (408, 431) without httplib
// ever reading it; the connections still waiting are capped per peer address,
// the oldest let go first. So no number of slow or silent connections takes a
// thread the page's next request needs.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>

namespace studio {

struct HeaderLimits {
    size_t maxBytes = 16 * 1024;  // request line and header lines together
    int maxLines = 64;
    std::chrono::milliseconds total{5000};  // from the accept, or from the answer before
    size_t waitingPerPeer = 256;            // connections still sending their headers, per address
    size_t waitingTotal = 512;
};

class GuardedHttpServer : public httplib::Server {
public:
    GuardedHttpServer(size_t threads, HeaderLimits limits);
    ~GuardedHttpServer() override;

    // Accepts and serves on the socket bind_to_port bound, until stopServing().
    void serve();
    // From any thread; the requests being answered are finished first.
    void stopServing();

    struct Gate;
    struct Connection;

private:
    void answer(std::shared_ptr<Connection> connection);

    HeaderLimits limits_;
    std::atomic<bool> stopping_{false};
    std::unique_ptr<Gate> gate_;
};

}  // namespace studio
