/*
 * Couples a host handle with its lock: allocate sets locked_ only once the lock has worked, and
 * reset reads it to decide whether to unlock before disposing.
 */
#include "core/locked_handle.h"

#include <cstring>

namespace vx {

void* LockedHandle::allocate(A_u_longlong bytes) {
    // Disposes an earlier block, which handle_ would otherwise lose.
    reset();
    handle_ = suite_->host_new_handle(bytes);
    if (!handle_) return nullptr;
    data_ = suite_->host_lock_handle(handle_);
    if (!data_) return nullptr;
    locked_ = true;
    std::memset(data_, 0, static_cast<std::size_t>(bytes));
    return data_;
}

void LockedHandle::reset() {
    if (!handle_) return;
    if (locked_) suite_->host_unlock_handle(handle_);
    suite_->host_dispose_handle(handle_);
    handle_ = nullptr;
    data_ = nullptr;
    locked_ = false;
}

PF_Handle LockedHandle::keep() {
    PF_Handle kept = handle_;
    handle_ = nullptr;
    data_ = nullptr;
    locked_ = false;
    return kept;
}

}  // namespace vx
