// A lock on a job folder held by `farm resume` from reading job.json to writing
// it back: two resumes of one job at once would both resubmit the failed chunks,
// and the record would keep only one of the submissions. A POSIX lock, as frame
// claims are, so it holds between machines sharing the folder and dies with its
// holder.
#pragma once

#include <string>

namespace vfarm {

class ResumeLock {
public:
    // FarmError "a resume of this job is already running" when another process
    // holds it, or the system's reason when the lock cannot be made.
    explicit ResumeLock(const std::string& folder);
    ~ResumeLock();
    ResumeLock(const ResumeLock&) = delete;
    ResumeLock& operator=(const ResumeLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace vfarm
