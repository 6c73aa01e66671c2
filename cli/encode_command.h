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

// Exit status 0, 1 (a frame unreadable or the video not written) or 130;
// BadInput for bad options, no frames, or a gap in the numbers.
int runEncode(const EncodeOptions& options, std::ostream& out);

}  // namespace vcli
