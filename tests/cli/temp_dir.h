// A scratch folder for the files a test's voxtera runs read and write, removed
// with everything in it at the end of the test.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

struct TempDir {
    std::string path;
    TempDir() {
        char pattern[] = "/tmp/voxtera-cli-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a scratch folder in /tmp");
        path = pattern;
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

inline bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}
