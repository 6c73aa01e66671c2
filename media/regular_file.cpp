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

[[noreturn]] void refuse(const std::string& what, const std::string& path, const std::string& reason) {
    throw ReadError(what + " " + path + ": " + reason);
}

void checkRegular(const struct stat& st, const std::string& what, const std::string& path) {
    if (S_ISDIR(st.st_mode)) refuse(what, path, "is a directory");
    if (!S_ISREG(st.st_mode)) refuse(what, path, "not a regular file");
}

}  // namespace

#ifdef _WIN32
FilePtr openRegularFile(const std::string& path, const std::string& what) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) refuse(what, path, std::strerror(errno));
    checkRegular(st, what, path);
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) refuse(what, path, std::strerror(errno));
    return file;
}
#else
FilePtr openRegularFile(const std::string& path, const std::string& what) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) refuse(what, path, std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        refuse(what, path, std::strerror(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        checkRegular(st, what, path);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FilePtr file(::fdopen(fd, "rb"));
    if (!file) {
        const int error = errno;
        ::close(fd);
        refuse(what, path, std::strerror(error));
    }
    return file;
}
#endif

std::vector<uint8_t> readRegularFile(const std::string& path, const std::string& what) {
    FilePtr file = openRegularFile(path, what);
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    if (std::ferror(file.get())) refuse(what, path, std::strerror(errno));
    return bytes;
}

}  // namespace vmedia
