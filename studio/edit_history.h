// The states undo and redo step between. A state is the whole composition as
// the page holds it, so a deep history of a large one would take gigabytes: it
// keeps at most `maxSteps` states and, as they lie in memory, at most
// `maxBytes`, letting go of the oldest first (and counting them, for the page
// to say so). The step just taken is always kept.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <deque>

namespace studio {

// What a state takes in memory: the values, their strings and containers, and
// the allocator's own share of each block.
size_t heldBytes(const nlohmann::ordered_json& state);

class EditHistory {
public:
    using State = nlohmann::ordered_json;

    EditHistory(size_t maxSteps, size_t maxBytes) : maxSteps_(maxSteps), maxBytes_(maxBytes) {}

    // `before` an edit; what was undone can no longer be redone.
    void edited(State before);
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // The state an undo (a redo) goes back to.
    const State& undoTarget() const { return undo_.back().state; }
    const State& redoTarget() const { return redo_.back().state; }
    // The target is now the document's; `left` is the state it replaced.
    void undone(State left);
    void redone(State left);

    size_t undoSteps() const { return undo_.size(); }
    size_t redoSteps() const { return redo_.size(); }
    size_t dropped() const { return dropped_; }  // steps let go since the start
    size_t maxSteps() const { return maxSteps_; }
    size_t maxBytes() const { return maxBytes_; }
    size_t bytes() const { return bytes_; }

private:
    struct Kept {
        State state;
        size_t bytes;
    };
    void push(std::deque<Kept>& to, State state);
    void pop(std::deque<Kept>& from);
    void trim();

    size_t maxSteps_, maxBytes_;
    std::deque<Kept> undo_, redo_;
    size_t bytes_ = 0, dropped_ = 0;
};

}  // namespace studio
