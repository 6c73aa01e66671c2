/*
 * Writes the bytes to a new temporary, flushes and closes it, renames it over the target and then
 * flushes the folder. Once the temporary exists, a failing step throws, and the TemporaryFile on
 * the stack closes and unlinks it. The flush has to come before the rename, or a crash could leave
 * the target's name on incomplete contents.
 */
#include "media/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "media/media_error.h"

namespace vmedia {
namespace {

// "a.png" gives ".", "/a.png" gives "/" and "out/a.png" gives "out".
std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Closes the descriptor and removes the temporary file unless released.
class TemporaryFile {
public:
    TemporaryFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!kept_) ::unlink(path_.c_str());
    }
    int fd() const { return fd_; }
    int close() {
        int r = ::close(fd_);
        // Cleared even when close fails, so the destructor cannot close a number that another file
        // may have by then.
        fd_ = -1;
        return r;
    }
    void keep() { kept_ = true; }

private:
    std::string path_;
    int fd_;
    bool kept_ = false;
};

[[noreturn]] void fail(const std::string& what, const std::string& path) {
    throw WriteError("cannot write " + path + ": " + what + ": " + std::strerror(errno));
}

}  // namespace

std::string temporaryPathFor(const std::string& path) { return temporaryPathFor(path, long(::getpid())); }

void writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temp = temporaryPathFor(path);
    ::unlink(temp.c_str());  // left over by an earlier process of the same id
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) fail("creating " + temp, path);
    TemporaryFile file(temp, fd);

    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(file.fd(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("writing " + temp, path);
        }
        // write() may take fewer bytes than asked, so the next round goes on from here.
        done += size_t(n);
    }
    if (::fsync(file.fd()) != 0) fail("flushing " + temp, path);
    if (file.close() != 0) fail("closing " + temp, path);
    if (::rename(temp.c_str(), path.c_str()) != 0) fail("renaming " + temp, path);
    file.keep();

    // Make the rename itself durable; the file is complete either way.
    int dir = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace vmedia
