#include "studio/edit_history.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <string>
#include <utility>

namespace studio {

namespace {

using Json = nlohmann::ordered_json;
constexpr size_t kPerBlock = 16;  // what the allocator keeps beside each block it gives
constexpr size_t kShortString = 15;  // kept inside the string itself

size_t stringBytes(const std::string& s) { return s.capacity() > kShortString ? s.capacity() + 1 + kPerBlock : 0; }

// Beyond the value itself.
size_t heapBytes(const Json& v) {
    switch (v.type()) {
    case Json::value_t::object: {
        const auto& o = *v.get_ptr<const Json::object_t*>();
        size_t bytes = sizeof o + kPerBlock + o.capacity() * sizeof(Json::object_t::value_type) + kPerBlock;
        for (const auto& [key, member] : o) bytes += stringBytes(key) + heapBytes(member);
        return bytes;
    }
    case Json::value_t::array: {
        const auto& a = *v.get_ptr<const Json::array_t*>();
        size_t bytes = sizeof a + kPerBlock + a.capacity() * sizeof(Json) + kPerBlock;
        for (const Json& item : a) bytes += heapBytes(item);
        return bytes;
    }
    case Json::value_t::string:
        return sizeof(std::string) + kPerBlock + stringBytes(*v.get_ptr<const Json::string_t*>());
    case Json::value_t::binary:
        return sizeof(Json::binary_t) + kPerBlock + v.get_binary().capacity() + kPerBlock;
    default:
        return 0;
    }
}

}  // namespace

size_t heldBytes(const Json& state) { return sizeof state + heapBytes(state); }

void EditHistory::push(std::deque<Kept>& to, State state) {
    const size_t bytes = heldBytes(state);
    to.push_back(Kept{std::move(state), bytes});
    bytes_ += bytes;
}

void EditHistory::pop(std::deque<Kept>& from) {
    bytes_ -= from.back().bytes;
    from.pop_back();
}

// The oldest undo steps go first, then the redo steps farthest ahead; the one
// just taken stays.
void EditHistory::trim() {
    const size_t before = dropped_;
    while (undo_.size() > 1 && (undo_.size() > maxSteps_ || bytes_ > maxBytes_)) {
        bytes_ -= undo_.front().bytes;
        undo_.pop_front();
        ++dropped_;
    }
    while (redo_.size() > 1 && (redo_.size() > maxSteps_ || bytes_ > maxBytes_)) {
        bytes_ -= redo_.front().bytes;
        redo_.pop_front();
    }
#ifdef __GLIBC__
    // The states let go were built on the request threads' own heaps, which
    // would keep the memory for themselves.
    if (dropped_ != before) malloc_trim(0);
#endif
}

void EditHistory::edited(State before) {
    while (!redo_.empty()) pop(redo_);
    push(undo_, std::move(before));
    trim();
}

void EditHistory::undone(State left) {
    pop(undo_);
    push(redo_, std::move(left));
    trim();
}

void EditHistory::redone(State left) {
    pop(redo_);
    push(undo_, std::move(left));
    trim();
}

}  // namespace studio
