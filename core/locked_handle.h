// A block of host memory held locked: allocated and locked together, unlocked
// (when it was locked) and disposed together, on every path.
#pragma once

#include <cstddef>

#include "hostapi/suites.h"

namespace vx {

class LockedHandle {
public:
    explicit LockedHandle(const PF_HandleSuite1* suite) : suite_(suite) {}
    // Takes over a handle the host gave back, locked since it was made.
    LockedHandle(const PF_HandleSuite1* suite, PF_Handle lockedHandle)
        : suite_(suite), handle_(lockedHandle), locked_(lockedHandle != nullptr) {}
    ~LockedHandle() { reset(); }
    LockedHandle(const LockedHandle&) = delete;
    LockedHandle& operator=(const LockedHandle&) = delete;

    // A new handle of `bytes`, locked and zero-filled. Null when the host gives no
    // handle or no lock; a handle it gave stays held until reset either way.
    void* allocate(A_u_longlong bytes);
    // Unlocks and disposes what is held; safe to repeat.
    void reset();
    // Hands the handle over as it is (locked) and holds nothing any more.
    PF_Handle keep();

    PF_Handle handle() const { return handle_; }
    void* data() const { return data_; }

private:
    const PF_HandleSuite1* suite_;
    PF_Handle handle_ = nullptr;
    void* data_ = nullptr;
    bool locked_ = false;
};

}  // namespace vx
