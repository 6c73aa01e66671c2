/*
 * Hands each published event to all subscribers: publish appends one formatted chunk to every
 * queue, and next takes chunks off a single queue, waiting when it is empty. mutex_ guards the set
 * and closed_; where a subscriber's own mutex is needed as well, it is taken second. After close
 * the set is empty and next returns false.
 */
#include "studio/event_stream.h"

namespace studio {

namespace {
constexpr size_t kMaxQueued = 256;  // a page that stops reading loses old events, not memory
}

std::shared_ptr<EventStream::Subscriber> EventStream::subscribe(size_t limit) {
    auto s = std::make_shared<Subscriber>();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!closed_ && subscribers_.size() >= limit) return nullptr;
    // A late subscriber gets a stream already closed, so nullptr can only mean the limit was
    // reached.
    if (closed_) s->closed = true;
    else subscribers_.insert(s);
    return s;
}

void EventStream::unsubscribe(const std::shared_ptr<Subscriber>& s) {
    std::lock_guard<std::mutex> lock(mutex_);
    subscribers_.erase(s);
}

void EventStream::publish(const std::string& event, const std::string& data) {
    const std::string chunk = "event: " + event + "\ndata: " + data + "\n\n";
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& s : subscribers_) {
        {
            std::lock_guard<std::mutex> slock(s->mutex);
            s->queue.push_back(chunk);
            while (s->queue.size() > kMaxQueued) s->queue.pop_front();
        }
        s->wake.notify_one();
    }
}

void EventStream::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    for (const auto& s : subscribers_) {
        {
            std::lock_guard<std::mutex> slock(s->mutex);
            s->closed = true;
        }
        s->wake.notify_all();
    }
    subscribers_.clear();
}

bool EventStream::next(Subscriber& s, std::string& chunk, std::chrono::milliseconds idle) {
    std::unique_lock<std::mutex> lock(s.mutex);
    s.wake.wait_for(lock, idle, [&] { return s.closed || !s.queue.empty(); });
    // Closing wins over queued chunks, which are then not delivered.
    if (s.closed) return false;
    if (s.queue.empty()) {
        chunk = ": still here\n\n";
        return true;
    }
    chunk = std::move(s.queue.front());
    s.queue.pop_front();
    return true;
}

}  // namespace studio
