#include "studio/guarded_http.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "shot/process_owners.h"

namespace studio {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kSlice{100};   // how often the waits are checked for their time
constexpr std::chrono::milliseconds kLinger{500};  // for a refused client to take its answer
constexpr size_t kMaxDrained = 1024 * 1024;
constexpr int kAcceptsAtOnce = 64;

// The header section in `bytes`: lines counted, complete when an empty line ends it.
struct Section {
    bool complete = false;
    int lines = 0;
    size_t bytes = 0;
};

Section scan(const char* bytes, size_t n) {
    Section s;
    for (size_t i = 0; i < n; ++i) {
        if (bytes[i] != '\n') continue;
        ++s.lines;
        const bool empty = (i >= 1 && bytes[i - 1] == '\n') || (i >= 2 && bytes[i - 1] == '\r' && bytes[i - 2] == '\n');
        if (empty) {
            s.complete = true;
            s.bytes = i + 1;
            return s;
        }
    }
    return s;
}

size_t announcedLength(const char* bytes, size_t n) {
    std::string section(bytes, n);
    for (char& c : section) c = char(std::tolower(static_cast<unsigned char>(c)));
    const size_t at = section.find("\ncontent-length:");
    if (at == std::string::npos) return 0;
    return size_t(std::strtoull(section.c_str() + at + 16, nullptr, 10));
}

// A socket stream as httplib's own, which its header does not declare.
class SocketStream : public httplib::Stream {
public:
    SocketStream(int sock, time_t readSeconds, time_t writeSeconds)
        : sock_(sock), readMs_(int(readSeconds * 1000)), writeMs_(int(writeSeconds * 1000)) {}
    bool is_readable() const override { return wait(POLLIN, readMs_); }
    bool is_writable() const override { return wait(POLLOUT, writeMs_); }
    ssize_t read(char* ptr, size_t size) override {
        if (!is_readable()) return -1;
        ssize_t n;
        while ((n = ::recv(sock_, ptr, size, 0)) < 0 && errno == EINTR) {
        }
        if (n > 0) consumed_ += size_t(n);
        return n;
    }
    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        if (!closing_) {
            static const std::string close = "\r\nConnection: close\r\n";
            closing_ = std::search(ptr, ptr + size, close.begin(), close.end()) != ptr + size;
        }
        ssize_t n;
        while ((n = ::send(sock_, ptr, size, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
        }
        return n;
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { ip = "127.0.0.1", port = 0; }
    void get_local_ip_and_port(std::string& ip, int& port) const override { ip = "127.0.0.1", port = 0; }
    socket_t socket() const override { return sock_; }
    size_t consumed() const { return consumed_; }
    bool closing() const { return closing_; }  // the answer said Connection: close

private:
    bool wait(short events, int ms) const {
        pollfd p{sock_, events, 0};
        int n;
        while ((n = ::poll(&p, 1, ms)) < 0 && errno == EINTR) {
        }
        return n > 0 && !(p.revents & POLLNVAL);
    }
    int sock_, readMs_, writeMs_;
    size_t consumed_ = 0;
    bool closing_ = false;
};

void setLowMark(int sock, int bytes) { ::setsockopt(sock, SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes); }

std::string peerAddress(int sock) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    char text[INET6_ADDRSTRLEN] = "";
    if (::getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0) return "";
    if (address.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&address)->sin_addr, text, sizeof text);
    else if (address.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr, text, sizeof text);
    return text;
}

void setTimeout(int sock, int option, time_t seconds, time_t microseconds) {
    timeval tv{seconds, suseconds_t(microseconds)};
    ::setsockopt(sock, SOL_SOCKET, option, &tv, sizeof tv);
}

}  // namespace

struct GuardedHttpServer::Connection {
    vshot::FileDescriptor sock;
    std::string peer;
    Clock::time_point since;  // accepted, or answered last
    size_t served = 0;
    size_t sectionBytes = 0, contentLength = 0;  // of the request being answered
};

// The connections still sending a header section, and the refused ones taking
// their answer, all watched by the accepting thread.
struct GuardedHttpServer::Gate {
    struct Waiting {
        std::shared_ptr<Connection> connection;
        bool started = false;  // a first byte came
        bool closing = false;  // answered and shut for writing; read until the client closes
        size_t drained = 0;
        Clock::time_point closeBy;
    };
    enum class Peeked { Waiting, Ready, Closed, TooLarge, TooManyLines };

    static Waiting waitingFor(std::shared_ptr<Connection> c) {
        Waiting w;
        w.connection = std::move(c);
        return w;
    }

    GuardedHttpServer& server;
    const HeaderLimits limits;
    httplib::ThreadPool pool;
    bool poolStopped = false;
    vshot::FileDescriptor wake{::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)};
    std::mutex mutex;  // `returned`
    std::vector<std::shared_ptr<Connection>> returned;
    std::vector<Waiting> waiting;
    std::vector<char> peeked;
    Clock::time_point acceptPausedUntil;

    Gate(GuardedHttpServer& s, size_t threads)
        : server(s), limits(s.limits_), pool(threads), peeked(limits.maxBytes) {}
    ~Gate() { stopPool(); }

    void stopPool() {
        if (poolStopped) return;
        poolStopped = true;
        pool.shutdown();
    }

    void wakeUp() const {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake.get(), &one, sizeof one);
    }

    // A connection answered and kept alive waits here for its next request.
    void giveBack(std::shared_ptr<Connection> c) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            returned.push_back(std::move(c));
        }
        wakeUp();
    }

    void takeReturned() {
        uint64_t count;
        [[maybe_unused]] const ssize_t n = ::read(wake.get(), &count, sizeof count);
        std::lock_guard<std::mutex> lock(mutex);
        for (std::shared_ptr<Connection>& c : returned) waiting.push_back(waitingFor(std::move(c)));
        returned.clear();
    }

    Peeked peek(Waiting& w, bool hungUp) {
        const int sock = w.connection->sock.get();
        const ssize_t n = ::recv(sock, peeked.data(), peeked.size(), MSG_PEEK | MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return Peeked::Closed;
        const size_t have = n > 0 ? size_t(n) : 0;
        const Section s = scan(peeked.data(), have);
        if (s.lines > limits.maxLines + 2) return Peeked::TooManyLines;  // with the request line and the empty one
        if (s.complete) {
            w.connection->sectionBytes = s.bytes;
            w.connection->contentLength = announcedLength(peeked.data(), s.bytes);
            return Peeked::Ready;
        }
        if (have >= limits.maxBytes) return Peeked::TooLarge;
        if (hungUp) return Peeked::Closed;  // what came before the hang-up is no whole request
        w.started = w.started || have > 0;
        // Peeking leaves the bytes in place: wake only when more arrive.
        setLowMark(sock, int(have + 1));
        return Peeked::Waiting;
    }

    // Answers and shuts the connection for writing; it is closed once the
    // client has taken the answer (closing with bytes unread would reset it,
    // the answer with it).
    void refuse(Waiting& w, const std::string& status, const std::string& text) {
        const int sock = w.connection->sock.get();
        const std::string reply = "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                                  std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
        ::send(sock, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(sock, SHUT_WR);
        setLowMark(sock, 1);
        w.closing = true;
        w.closeBy = Clock::now() + kLinger;
    }

    // False once the connection is done with.
    bool drain(Waiting& w) {
        char discard[16384];
        while (w.drained < kMaxDrained) {
            const ssize_t n = ::recv(w.connection->sock.get(), discard, sizeof discard, MSG_DONTWAIT);
            if (n > 0) {
                w.drained += size_t(n);
                continue;
            }
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
        }
        return false;
    }

    // False once the connection has left the gate: handed to the pool, or closed.
    bool onReadable(Waiting& w, short revents) {
        if (w.closing) return drain(w);
        const bool hungUp = revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL);
        switch (peek(w, hungUp)) {
        case Peeked::Waiting:
            return true;
        case Peeked::Closed:
            return false;
        case Peeked::Ready:
            hand(std::move(w.connection));
            return false;
        case Peeked::TooLarge:
            refuse(w, "431 Request Header Fields Too Large",
                   "431: the request's headers are over " + std::to_string(limits.maxBytes / 1024) + " KiB\n");
            return true;
        case Peeked::TooManyLines:
            refuse(w, "431 Request Header Fields Too Large",
                   "431: the request has more than " + std::to_string(limits.maxLines) + " header lines\n");
            return true;
        }
        return false;
    }

    void hand(std::shared_ptr<Connection> c) {
        setLowMark(c->sock.get(), 1);
        GuardedHttpServer& s = server;
        pool.enqueue([&s, c] { s.answer(c); });
    }

    // False once the connection's time is up: silent ones are closed, slow ones told.
    bool inTime(Waiting& w, Clock::time_point now) {
        if (w.closing) return now < w.closeBy;
        const auto waited = now - w.connection->since;
        if (!w.started) return waited < std::chrono::seconds(server.keep_alive_timeout_sec_);
        if (waited < limits.total) return true;
        refuse(w, "408 Request Timeout",
               "408: the request's headers took longer than " + std::to_string(limits.total.count() / 1000) + " s\n");
        return true;
    }

    void watch(int listener) {
        std::vector<pollfd> fds{{wake.get(), POLLIN, 0}, {listener, POLLIN, 0}};
        if (Clock::now() < acceptPausedUntil) fds[1].fd = -1;
        for (const Waiting& w : waiting) fds.push_back(pollfd{w.connection->sock.get(), POLLIN | POLLRDHUP, 0});
        if (::poll(fds.data(), fds.size(), int(kSlice.count())) < 0 && errno != EINTR) return;
        const Clock::time_point now = Clock::now();
        std::vector<Waiting> still;
        for (size_t i = 0; i + 2 < fds.size(); ++i) {
            Waiting& w = waiting[i];
            const short revents = fds[i + 2].revents;
            if (revents && !onReadable(w, revents)) continue;
            if (inTime(w, now)) still.push_back(std::move(w));
        }
        waiting = std::move(still);
        // Only now: the ones given back were not in this poll.
        if (fds[0].revents) takeReturned();
        if (fds[1].revents) acceptFrom(listener);
    }

    void acceptFrom(int listener) {
        for (int i = 0; i < kAcceptsAtOnce; ++i) {
            vshot::FileDescriptor sock(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
            if (!sock.isOpen()) {
                // Out of descriptors: the connection stays queued; try again a little later.
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                    acceptPausedUntil = Clock::now() + kSlice;
                return;
            }
            admit(std::move(sock));
        }
    }

    void admit(vshot::FileDescriptor sock) {
        const int one = 1;
        ::setsockopt(sock.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        setTimeout(sock.get(), SO_RCVTIMEO, server.read_timeout_sec_, server.read_timeout_usec_);
        setTimeout(sock.get(), SO_SNDTIMEO, server.write_timeout_sec_, server.write_timeout_usec_);
        auto c = std::make_shared<Connection>();
        c->sock = std::move(sock);
        c->peer = peerAddress(c->sock.get());
        c->since = Clock::now();
        const auto samePeer = [&](const Waiting& w) { return w.connection->peer == c->peer; };
        if (size_t(std::count_if(waiting.begin(), waiting.end(), samePeer)) >= limits.waitingPerPeer) dropOldest(samePeer);
        if (waiting.size() >= limits.waitingTotal) dropOldest([](const Waiting&) { return true; });
        waiting.push_back(waitingFor(std::move(c)));
    }

    // Lets go of the connection that has waited longest, of those `among` takes.
    template <typename Among>
    void dropOldest(Among among) {
        auto oldest = waiting.end();
        for (auto it = waiting.begin(); it != waiting.end(); ++it)
            if (among(*it) && (oldest == waiting.end() || it->connection->since < oldest->connection->since)) oldest = it;
        if (oldest != waiting.end()) waiting.erase(oldest);
    }
};

GuardedHttpServer::GuardedHttpServer(size_t threads, HeaderLimits limits)
    : limits_(limits), gate_(std::make_unique<Gate>(*this, threads)) {}

GuardedHttpServer::~GuardedHttpServer() {
    stopping_ = true;
    gate_.reset();
    const socket_t listener = svr_sock_.exchange(INVALID_SOCKET);
    if (listener != INVALID_SOCKET) ::close(listener);
}

void GuardedHttpServer::serve() {
    const socket_t listener = svr_sock_;
    if (listener == INVALID_SOCKET || stopping_) return;
    // httplib listens with a queue of 5: a burst of connections would wait for a SYN resent.
    ::listen(listener, SOMAXCONN);
    ::fcntl(listener, F_SETFL, ::fcntl(listener, F_GETFL) | O_NONBLOCK);
    while (!stopping_) gate_->watch(listener);
    gate_->waiting.clear();
    gate_->stopPool();  // the requests being answered finish first
    gate_->takeReturned();
    gate_->waiting.clear();
}

void GuardedHttpServer::stopServing() {
    stopping_ = true;
    gate_->wakeUp();
}

void GuardedHttpServer::answer(std::shared_ptr<Connection> c) {
    SocketStream stream(c->sock.get(), read_timeout_sec_, write_timeout_sec_);
    const bool last = c->served + 1 >= keep_alive_max_count_;
    bool closed = false;
    const bool answered = process_request(stream, last, closed, nullptr);
    c->served += 1;
    // A request refused before its body was read leaves the body where the
    // next request would start: such a connection cannot go on.
    const bool goesOn = answered && !closed && !last && !stream.closing() &&
                        stream.consumed() == c->sectionBytes + c->contentLength && !stopping_;
    if (!goesOn) {
        ::shutdown(c->sock.get(), SHUT_RDWR);
        return;
    }
    c->since = Clock::now();
    gate_->giveBack(std::move(c));
}

}  // namespace studio
