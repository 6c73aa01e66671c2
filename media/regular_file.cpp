/*
 * Opens a path for reading once it is known to be a regular file, and turns failed system calls
 * into ReadError with the caller's prefix. On POSIX the file is opened first and its type asked of
 * the descriptor, so the check and the reads concern the same file. On Windows stat looks at the
 * path before fopen.
 */
#include "media/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>

#include "media/media_error.h"

namespace vmedia {

namespace {

[[noreturn]] void refuse(const std::string& prefix, const std::string& reason) { throw ReadError(prefix + reason); }

void checkRegular(const struct stat& st, const std::string& prefix) {
    if (S_ISDIR(st.st_mode)) refuse(prefix, "is a directory");
    if (!S_ISREG(st.st_mode)) refuse(prefix, "not a regular file");
}

}  // namespace

#ifdef _WIN32
FilePtr openRegularFile(const std::string& path, const std::string& prefix) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) refuse(prefix, std::strerror(errno));
    checkRegular(st, prefix);
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) refuse(prefix, std::strerror(errno));
    return file;
}
#else
FilePtr openRegularFile(const std::string& path, const std::string& prefix) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) refuse(prefix, std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // close may change errno, so the reason is kept first.
        const int error = errno;
        ::close(fd);
        refuse(prefix, std::strerror(error));
    }
    // The descriptor is closed before checkRegular, which throws for whatever gets here.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        checkRegular(st, prefix);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From here the FILE owns the descriptor and fclose closes it; only a failed fdopen leaves
    // that to the code below.
    FilePtr file(::fdopen(fd, "rb"));
    if (!file) {
        const int error = errno;
        ::close(fd);
        refuse(prefix, std::strerror(error));
    }
    return file;
}
#endif

std::vector<uint8_t> readRegularFile(const std::string& path, const std::string& prefix) {
    FilePtr file = openRegularFile(path, prefix);
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    // fread gives 0 both at the end and on an error, and ferror tells them apart. An empty file
    // gives an empty vector.
    if (std::ferror(file.get())) refuse(prefix, std::strerror(errno));
    return bytes;
}

}  // namespace vmedia
