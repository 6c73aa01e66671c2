// The record of the effect's calls, the balance of what it borrowed, and faults.
#include "host/host_state.h"

namespace vhost {

// While recording is off the call is dropped entirely; turning it on later does not bring back
// earlier ones.
void record(Host::State& s, const char* name, std::vector<int64_t> args, std::string text) {
    if (!s.recordingCalls) return;
    s.calls.push_back(Call{name, std::move(args), std::move(text)});
}

void Host::recordCalls(bool on) { state_->recordingCalls = on; }

const std::vector<Call>& Host::calls() const { return state_->calls; }

// Returns copies in call order, which stay valid after clearCalls, unlike the reference from
// calls().
std::vector<Call> Host::callsNamed(const std::string& name) const {
    std::vector<Call> found;
    for (const Call& call : state_->calls)
        if (call.name == name) found.push_back(call);
    return found;
}

// Also zeroes the three call counters, but leaves the balance, the faults and the recording switch
// as they are.
void Host::clearCalls() {
    state_->calls.clear();
    state_->addParamCalls = state_->progressCalls = state_->handleCalls = 0;
}

Balance Host::balance() const { return state_->balance; }

Faults& Host::faults() { return state_->faults; }

}  // namespace vhost
