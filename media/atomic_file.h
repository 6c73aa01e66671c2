// Writes a file whole or not at all: the bytes go to a temporary file beside the
// target (".NAME.tmp-PID"), are flushed to disk, then renamed over the target.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vmedia {

// The temporary name this process uses for `path`.
std::string temporaryPathFor(const std::string& path);
// The temporary name process `pid` uses for `path`. Inline: the video library,
// which links nothing of media, names its files so too.
inline std::string temporaryPathFor(const std::string& path, long pid) {
#ifdef _WIN32
    const size_t slash = path.find_last_of("/\\");
#else
    const size_t slash = path.rfind('/');
#endif
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return dir + "." + name + ".tmp-" + std::to_string(pid);
}

// Throws WriteError with the system's reason; on any failure the temporary
// file is removed and `path` is left as it was.
void writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace vmedia
