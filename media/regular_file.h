// Files are read only when they are regular files: a directory is named as one,
// and a FIFO or a device is refused before anything waits on it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace vmedia {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The file open for reading; else ReadError `prefix` + "is a directory" (or "not a
// regular file", or the system's reason).
FilePtr openRegularFile(const std::string& path, const std::string& prefix);
// The whole file, refused like openRegularFile.
std::vector<uint8_t> readRegularFile(const std::string& path, const std::string& prefix);

}  // namespace vmedia
