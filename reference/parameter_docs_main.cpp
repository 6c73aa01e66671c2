// Writes docs/parameters.md, or with --check tells whether the file on disk is
// what the build would write.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "reference/parameter_docs.h"

// Exits with 0 when the file was written or matches, 1 when it differs or cannot be read or
// written, and 2 for wrong usage.
int main(int argc, char** argv) {
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (!(argc == 2 || check)) {
        std::cerr << "usage: voxtera_parameter_docs [--check] FILE\n";
        return 2;
    }
    const std::string path = argv[argc - 1];
    const std::string made = vref::parameterReferenceMarkdown();
    if (check) {
        // Binary, so that line ends are compared byte for byte, as they are written below.
        std::ifstream in(path, std::ios::binary);
        std::stringstream onDisk;
        onDisk << in.rdbuf();
        if (in && onDisk.str() == made) return 0;
        std::cerr << path << " is not what the build makes from reference/: run "
                     "`cmake --build build --target parameter_docs` and commit it\n";
        return 1;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << made;
    // Closing flushes the buffer, so a write that fails only then still shows in the test below.
    out.close();
    if (!out) {
        std::cerr << "cannot write " << path << "\n";
        return 1;
    }
    return 0;
}
