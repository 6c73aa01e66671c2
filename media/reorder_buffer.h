// Frames that arrive in any order (from parallel workers) handed on in order.
// The buffer holds at most `capacity` frames: a producer asks accepts() before
// starting a frame, so that no frame is begun further ahead than the buffer can
// keep while it waits for an earlier one.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace vmedia {

template <typename Frame>
class ReorderBuffer {
public:
    using Sink = std::function<void(long long position, Frame&& frame)>;

    ReorderBuffer(size_t capacity, Sink sink) : capacity_(capacity ? capacity : 1), sink_(std::move(sink)) {}

    // Whether frame `position` (0, 1, 2, ... in output order) may be started now.
    bool accepts(long long position) const {
        return position >= next_ && position < next_ + static_cast<long long>(capacity_);
    }

    // Takes frame `position` and hands on every frame now in order.
    void put(long long position, Frame frame) {
        if (!accepts(position) || held_.count(position))
            throw std::logic_error("frame " + std::to_string(position) + " given out of turn (next " +
                                   std::to_string(next_) + ", room for " + std::to_string(capacity_) + ")");
        held_.emplace(position, std::move(frame));
        while (!held_.empty() && held_.begin()->first == next_) {
            Frame ready = std::move(held_.begin()->second);
            held_.erase(held_.begin());
            sink_(next_, std::move(ready));
            ++next_;
        }
    }

    long long next() const { return next_; }
    size_t held() const { return held_.size(); }

private:
    size_t capacity_;
    Sink sink_;
    long long next_ = 0;
    std::map<long long, Frame> held_;
};

}  // namespace vmedia
