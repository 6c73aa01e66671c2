// Writes the PiPL bytes to a file, for the resource compiler of the Windows build
// (voxtera.rc includes the file as resource 16000 of type "PIPL").
#include <cstdio>

#include "shell/pipl.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(vx::pipl::kBytes.data(), 1, vx::pipl::kBytes.size(), out) == vx::pipl::kBytes.size();
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
