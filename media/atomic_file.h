// Writes a file whole or not at all: the bytes go to a temporary file beside the
// target (".NAME.tmp-PID"), are flushed to disk, then renamed over the target.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vmedia {

// The temporary name this process uses for `path`.
std::string temporaryPathFor(const std::string& path);
// The temporary name process `pid` uses for `path`.
std::string temporaryPathFor(const std::string& path, long pid);

// Throws WriteError with the system's reason; on any failure the temporary
// file is removed and `path` is left as it was.
void writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace vmedia
