// A file name's extension as the formats are chosen by: the video library uses
// it too, which links nothing of media, hence inline.
#pragma once

#include <cctype>
#include <string>

namespace vmedia {

// ".mp4" for "Shot.MP4"; "" when the last name has no dot.
inline std::string lowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace vmedia
