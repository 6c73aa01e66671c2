// Server-sent events to every open page: the preview's frames, render failures
// and the shot's progress. Each page's stream waits on its own queue.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace studio {

class EventStream {
public:
    struct Subscriber {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::string> queue;
        bool closed = false;
    };

    // Each open stream holds one of the server's threads: past `limit` streams
    // none is opened (nullptr), so that pages left open cannot starve the rest.
    std::shared_ptr<Subscriber> subscribe(size_t limit);
    void unsubscribe(const std::shared_ptr<Subscriber>& s);
    // `data` is one line of JSON.
    void publish(const std::string& event, const std::string& data);
    // Ends every stream (the server is stopping).
    void close();

    // The next chunk for `s`: an event, a keep-alive comment after `idle`, or
    // false once the stream is closed.
    static bool next(Subscriber& s, std::string& chunk, std::chrono::milliseconds idle);

private:
    std::mutex mutex_;
    std::set<std::shared_ptr<Subscriber>> subscribers_;
    bool closed_ = false;
};

}  // namespace studio
