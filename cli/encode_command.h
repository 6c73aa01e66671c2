// `voxtera encode out/f_####.png -o shot.mp4`: a finished image sequence into one
// video (the resumable path: render frames with --skip-existing, then encode).
#pragma once

#include <iosfwd>
#include <string>

namespace vcli {

struct EncodeOptions {
    std::string pattern;  // #### or %04d for the frame number
    std::string output;
    double rate = 24;
    int crf = 18;
    std::string preset = "medium";
    bool progress = false;  // also shown when stderr is a terminal
};

// The shot library's video assembly over the files, its progress on stderr.
// Exit status 0 or 130; its errors (bad options, no frames, a gap in the
// numbers, a frame that does not read) go through for main() to map.
int runEncode(const EncodeOptions& options, std::ostream& out);

}  // namespace vcli
