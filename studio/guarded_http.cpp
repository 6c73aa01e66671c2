#include "studio/guarded_http.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace studio {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kSlice{100};  // how soon a wait notices the server stopping
constexpr std::chrono::milliseconds kDroppableAfter{1000};

enum class Wait { Readable, HungUp, TimedOut };

// Waits up to `limit` for `socket` to become readable. A socket shut down (by
// its client, or dropped here) stays readable with its bytes still unread: that
// is a hang-up, not more to read.
Wait readable(int socket, Clock::time_point limit, const std::function<bool()>& stopping) {
    while (!stopping()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now());
        if (left.count() <= 0) return Wait::TimedOut;
        pollfd p{socket, POLLIN | POLLRDHUP, 0};
        const int n = ::poll(&p, 1, int(std::min(left, kSlice).count()));
        if (n > 0) return p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL) ? Wait::HungUp : Wait::Readable;
        if (n < 0 && errno != EINTR) return Wait::HungUp;
    }
    return Wait::TimedOut;
}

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

size_t announcedLength(const char* bytes, size_t n) {
    std::string section(bytes, n);
    for (char& c : section) c = char(std::tolower(static_cast<unsigned char>(c)));
    const size_t at = section.find("\ncontent-length:");
    if (at == std::string::npos) return 0;
    return size_t(std::strtoull(section.c_str() + at + 16, nullptr, 10));
}

void answerAndClose(int sock, const std::string& status, const std::string& text) {
    const std::string reply = "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                              std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
    ::send(sock, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    // Closing with unread bytes would reset the connection, and the answer with it.
    ::shutdown(sock, SHUT_WR);
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(500);
    char discard[16384];
    for (size_t drained = 0; drained < 1024 * 1024 && readable(sock, until, [] { return false; }) == Wait::Readable;) {
        const ssize_t n = ::recv(sock, discard, sizeof discard, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
        if (n > 0) drained += size_t(n);
    }
}

// Runs each connection on the pool; one that has to queue first frees a thread
// held by a connection that is only waiting.
class SlotKeepingQueue : public httplib::TaskQueue {
public:
    SlotKeepingQueue(size_t threads, WaitingConnections& waiting) : threads_(threads), pool_(threads), waiting_(waiting) {}
    void enqueue(std::function<void()> fn) override {
        // Free a thread for each connection queued, this one included.
        for (long excess = ++outstanding_ - long(threads_); excess > 0 && waiting_.dropOldest(); --excess) {
        }
        pool_.enqueue([this, fn = std::move(fn)] {
            fn();
            --outstanding_;
        });
    }
    void shutdown() override { pool_.shutdown(); }

private:
    size_t threads_;
    httplib::ThreadPool pool_;
    WaitingConnections& waiting_;
    std::atomic<long> outstanding_{0};
};

}  // namespace

HeaderSection awaitHeaderSection(int sock, std::chrono::milliseconds idle, const HeaderLimits& limits,
                              const std::function<bool()>& stopping) {
    const Wait first = readable(sock, Clock::now() + idle, stopping);
    if (first == Wait::TimedOut) return HeaderSection{HeaderWait::Idle};
    const Clock::time_point deadline = Clock::now() + limits.total;
    std::vector<char> bytes(limits.maxBytes);
    size_t seen = 0;
    HeaderSection result{HeaderWait::TooSlow};
    while (true) {
        const ssize_t n = ::recv(sock, bytes.data(), bytes.size(), MSG_PEEK | MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            result.wait = HeaderWait::Closed;
            break;
        }
        const size_t have = n > 0 ? size_t(n) : 0;
        const Section s = scan(bytes.data(), have);
        if (s.lines > limits.maxLines + 2) {  // with the request line and the empty one
            result.wait = HeaderWait::TooManyLines;
            break;
        }
        if (s.complete) {
            result = HeaderSection{HeaderWait::Ready, s.bytes, announcedLength(bytes.data(), s.bytes)};
            break;
        }
        if (have >= limits.maxBytes) {
            result.wait = HeaderWait::TooLarge;
            break;
        }
        // A wake with nothing new must not spin (should the low mark not hold).
        if (have > 0 && have == seen) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        seen = have;
        // Peeking leaves the bytes in place: wake only when more arrive.
        const int more = int(have + 1);
        ::setsockopt(sock, SOL_SOCKET, SO_RCVLOWAT, &more, sizeof more);
        const Wait next = readable(sock, deadline, stopping);
        if (next == Wait::TimedOut) break;
        if (next == Wait::HungUp) {
            // What came before the hang-up may still be a whole request.
            const ssize_t last = ::recv(sock, bytes.data(), bytes.size(), MSG_PEEK | MSG_DONTWAIT);
            const Section s = last > 0 ? scan(bytes.data(), size_t(last)) : Section{};
            if (s.complete && s.lines <= limits.maxLines + 2) continue;
            result.wait = HeaderWait::Closed;
            break;
        }
    }
    const int one = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_RCVLOWAT, &one, sizeof one);
    if (result.wait == HeaderWait::TooSlow && stopping()) result.wait = HeaderWait::Closed;  // no 408 on the way out
    return result;
}

void WaitingConnections::add(int sock) {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.push_back(Waiting{sock, Clock::now()});
}

void WaitingConnections::remove(int sock) {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.remove_if([sock](const Waiting& w) { return w.socket == sock; });
}

bool WaitingConnections::dropOldest() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (waiting_.empty() || Clock::now() - waiting_.front().since < kDroppableAfter) return false;
    ::shutdown(waiting_.front().socket, SHUT_RDWR);
    waiting_.pop_front();
    return true;
}

GuardedHttpServer::GuardedHttpServer(size_t threads, HeaderLimits limits) : limits_(limits) {
    new_task_queue = [this, threads] { return new SlotKeepingQueue(threads, waiting_); };
}

bool GuardedHttpServer::process_and_close_socket(socket_t sock) {
    const auto stopping = [this] { return svr_sock_ == INVALID_SOCKET; };
    const std::chrono::milliseconds idle(keep_alive_timeout_sec_ * 1000);
    for (size_t served = 0; served < keep_alive_max_count_ && !stopping(); ++served) {
        waiting_.add(sock);
        const HeaderSection section = awaitHeaderSection(sock, idle, limits_, stopping);
        waiting_.remove(sock);
        const HeaderWait wait = section.wait;
        if (wait == HeaderWait::TooLarge)
            answerAndClose(sock, "431 Request Header Fields Too Large",
                           "431: the request's headers are over " + std::to_string(limits_.maxBytes / 1024) + " KiB\n");
        else if (wait == HeaderWait::TooManyLines)
            answerAndClose(sock, "431 Request Header Fields Too Large",
                           "431: the request has more than " + std::to_string(limits_.maxLines) + " header lines\n");
        else if (wait == HeaderWait::TooSlow)
            answerAndClose(sock, "408 Request Timeout",
                           "408: the request's headers took longer than " +
                               std::to_string(limits_.total.count() / 1000) + " s\n");
        if (wait != HeaderWait::Ready) break;
        SocketStream stream(sock, read_timeout_sec_, write_timeout_sec_);
        bool closed = false;
        if (!process_request(stream, served + 1 == keep_alive_max_count_, closed, nullptr) || closed) break;
        // A request refused before its body was read leaves the body where the
        // next request would start: such a connection cannot go on.
        if (stream.closing() || stream.consumed() != section.bytes + section.contentLength) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return true;
}

}  // namespace studio
