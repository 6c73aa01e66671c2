/*
 * Checks a file write that either puts the whole new file in place or fails with WriteError and
 * leaves nothing stray. The tests that write do so in a fresh TempDir and compare the folder's
 * full listing with the names they expect, so a forgotten temporary shows up as an extra entry.
 * The other tests pin the temporary's name, which puts it in the target's own folder and carries
 * the host and process id.
 */
#include "media/atomic_file.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <iterator>

#include "media/media_error.h"

namespace {

struct TempDir {
    std::string path;
    TempDir() {
        // mkdtemp writes the name it chose over the X's, so the pattern must be a writable array.
        char pattern[] = "/tmp/voxtera-atomic-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        DIR* d = opendir(path.c_str());
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
        closedir(d);
        // readdir promises no order; sorting lets a listing be compared with a fixed vector.
        std::sort(out.begin(), out.end());
        return out;
    }
};

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(AtomicFile, WritesWholeFileAndLeavesNoTemporary) {
    TempDir dir;
    const std::string file = dir.path + "/out.png";
    std::ofstream(file) << "an older and longer picture";
    vmedia::writeFileAtomically(file, {'n', 'e', 'w'});
    EXPECT_EQ(contents(file), "new");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.png"});
}

TEST(AtomicFile, TemporaryIsAHiddenSibling) {
    const std::string temp = vmedia::temporaryPathFor("a/b/out.png");
    // rfind from position 0 can match only at the start, which makes this a prefix check.
    EXPECT_EQ(temp.rfind("a/b/.out.png.tmp-", 0), 0u) << temp;
    EXPECT_EQ(vmedia::temporaryPathFor("out.png").rfind(".out.png.tmp-", 0), 0u);
}

// On a folder machines share, a process id means something only with its host.
TEST(AtomicFile, TemporaryNamesItsHostAndProcess) {
    char host[256] = {};
    // The last byte is held back so that the name stays terminated even if it is cut.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    std::string tag = host;
    for (char& c : tag)
        if (!std::isalnum((unsigned char)c) && c != '-') c = '_';
    EXPECT_EQ(vmedia::temporaryPathFor("a/out.png"), "a/.out.png.tmp-" + tag + "-" + std::to_string(getpid()));
    EXPECT_EQ(vmedia::temporaryPathFor("out.png", 12), ".out.png.tmp-" + tag + "-12");
}

TEST(AtomicFile, FailureLeavesNoFile) {
    TempDir dir;
    // The rename fails: a folder that is not empty stands where the file goes.
    const std::string blocked = dir.path + "/taken";
    mkdir(blocked.c_str(), 0755);
    std::ofstream(blocked + "/inside") << "x";
    EXPECT_THROW(vmedia::writeFileAtomically(blocked, {1, 2, 3}), vmedia::WriteError);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"taken"});

    // The temporary cannot even be created.
    EXPECT_THROW(vmedia::writeFileAtomically(dir.path + "/missing/out.png", {1}), vmedia::WriteError);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"taken"});
}

}  // namespace
