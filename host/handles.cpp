// The "PF Handle Suite": memory blocks the effect borrows from the host.
#include <new>
#include <utility>

#include "host/host_state.h"

namespace vhost {

namespace {

// Larger requests fail as an exhausted host would. The largest block a layer of
// the largest size (16384 pixels a side) asks for, the effect's cells of it at
// 48 bytes each, is 12.9 GB; whether the machine holds it is the shot's memory
// check's to say before anything renders.
constexpr A_u_longlong kLargestHandle = A_u_longlong(16) << 30;

HandleRecord* find(Host::State& s, PF_Handle handle) {
    auto it = s.handles.find(handle);
    return it == s.handles.end() ? nullptr : it->second.get();
}

// The call counter goes up before either refusal is decided, so a refused request still counts.
// The comparison is by equality: with handleFailAt at 2 the second request returns null and the
// third is served again; at 0 it matches no call, since the first already counts as 1.
PF_Handle newHandle(A_u_longlong size) {
    Host::State* s = activeState();
    if (!s) return nullptr;
    record(*s, "host_new_handle", {int64_t(size)});
    const int call = ++s->handleCalls;
    if (s->faults.handleFailAt == call || size > kLargestHandle) return nullptr;
    auto rec = std::make_unique<HandleRecord>();
    try {
        rec->bytes = allocateHandleBlock(size, s->spareBlocks);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    rec->block = rec->bytes.get();
    rec->size = size;
    // The handle is the address of a field inside the heap-allocated record. Moving the unique_ptr
    // into the map leaves the record where it is, so the handle stays valid until disposal erases
    // the entry.
    PF_Handle handle = &rec->block;
    s->handles.emplace(handle, std::move(rec));
    ++s->balance.handlesAllocated;
    return handle;
}

void* lockHandle(PF_Handle handle) {
    Host::State* s = activeState();
    if (!s) return nullptr;
    record(*s, "host_lock_handle");
    HandleRecord* rec = find(*s, handle);
    if (!rec) return nullptr;
    // Only the balance notes a lock: the block stays put for the record's whole life, so repeated
    // locks return the same pointer.
    ++s->balance.handlesLocked;
    return rec->block;
}

void unlockHandle(PF_Handle handle) {
    Host::State* s = activeState();
    if (!s) return;
    record(*s, "host_unlock_handle");
    if (find(*s, handle)) ++s->balance.handlesUnlocked;
}

void disposeHandle(PF_Handle handle) {
    Host::State* s = activeState();
    if (!s) return;
    record(*s, "host_dispose_handle");
    auto it = s->handles.find(handle);
    if (it == s->handles.end()) return;
    // The bytes have to leave the record before the erase, which destroys it and would free a
    // block meant for reuse.
    s->spareBlocks.keep(std::move(it->second->bytes));
    s->handles.erase(it);
    ++s->balance.handlesDisposed;
}

A_u_longlong handleSize(PF_Handle handle) {
    Host::State* s = activeState();
    if (!s) return 0;
    record(*s, "host_get_handle_size");
    HandleRecord* rec = find(*s, handle);
    return rec ? rec->size : 0;
}

}  // namespace

const PF_HandleSuite1* handleSuite() {
    static const PF_HandleSuite1 suite{newHandle, lockHandle, unlockHandle, disposeHandle, handleSize};
    return &suite;
}

}  // namespace vhost
