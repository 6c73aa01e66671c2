// Writes a file whole or not at all: the bytes go to a temporary file beside the
// target (".NAME.tmp-HOST-PID"), are flushed to disk, then renamed over the target.
// The host name tells, on a folder several machines share, whose process id it is.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace vmedia {

// The temporary name this process uses for `path`.
std::string temporaryPathFor(const std::string& path);
// This machine's name as temporaries and claims carry it: letters, digits and
// '-' (anything else becomes '_'), so ".tmp-" and the last '-' stay unambiguous.
inline std::string thisHostTag() {
    std::string name;
#ifdef _WIN32
    const char* computer = std::getenv("COMPUTERNAME");
    name = computer ? computer : "";
#else
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) == 0) name = buffer;
#endif
    if (name.empty()) name = "localhost";
    for (char& c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) c = '_';
    return name;
}

// The temporary name process `pid` of this machine uses for `path`. Inline: the
// video library, which links nothing of media, names its files so too.
inline std::string temporaryPathFor(const std::string& path, long pid) {
#ifdef _WIN32
    const size_t slash = path.find_last_of("/\\");
#else
    const size_t slash = path.rfind('/');
#endif
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return dir + "." + name + ".tmp-" + thisHostTag() + "-" + std::to_string(pid);
}

// Throws WriteError with the system's reason; on any failure the temporary
// file is removed and `path` is left as it was.
void writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace vmedia
