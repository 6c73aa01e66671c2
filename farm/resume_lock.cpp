/*
 * Holds a write lock on resume.lock in the job folder for as long as the object lives. The
 * constructor either gets the lock at once or throws, closing the descriptor first if it had
 * opened one. The file stays behind afterwards, which blocks nobody, because the lock counts and
 * not the file.
 */
#include "farm/resume_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "farm/farm_error.h"

namespace vfarm {

ResumeLock::ResumeLock(const std::string& folder) {
    const std::string path = folder + "/resume.lock";
    // Not through a link, and never waiting on a FIFO someone put there.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd_ < 0) throw FarmError("cannot make the resume lock " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        throw FarmError("the resume lock " + path + " is not a regular file; remove it");
    }
    // Start and length stay zero, which for fcntl means the whole file.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd_, F_SETLK, &lock) == 0) return;
    // Saved before close, which may overwrite errno.
    const int error = errno;
    ::close(fd_);
    if (error == EACCES || error == EAGAIN)
        throw FarmError(folder + ": a resume of this job is already running (it holds " + path +
                        "); see `voxtera farm status` once it has ended");
    throw FarmError("cannot lock " + path + ": " + std::strerror(error));
}

ResumeLock::~ResumeLock() { ::close(fd_); }  // closing frees the lock

}  // namespace vfarm
