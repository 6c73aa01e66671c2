// Temporaries left by a killed run are removed by the next run into the folder;
// nothing else is touched.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "media/atomic_file.h"
#include "media/output_folder.h"

namespace {

namespace fs = std::filesystem;

// The id of a process that has ended and been reaped.
long endedProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return long(child);
}

TEST(OutputFolder, StaleTemporariesOfOurNamesGoTheRestStays) {
    const fs::path folder = fs::path(::testing::TempDir()) / "stale_temporaries";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const long ended = endedProcess();
    const std::string f1 = (folder / "f_0001.png").string();
    struct Entry {
        std::string name;
        bool removed;
    } entries[] = {
        {fs::path(vmedia::temporaryPathFor(f1, ended)).filename().string(), true},
        {fs::path(vmedia::temporaryPathFor((folder / "f_0002.png").string(), ended)).filename().string(), true},
        {fs::path(vmedia::temporaryPathFor(f1, long(getpid()))).filename().string(), false},  // still running
        {fs::path(vmedia::temporaryPathFor((folder / "notes.txt").string(), ended)).filename().string(), false},
        {".f_0001.png.tmp-12ab", false},
        {".f_0001.png.tmp-", false},
        {"f_0001.png", false},
    };
    for (const Entry& e : entries) std::ofstream(folder / e.name) << "partial";
    EXPECT_EQ(vmedia::removeStaleTemporaries(folder.string(), {"f_0001.png", "f_0002.png"}), 2u);
    for (const Entry& e : entries) EXPECT_EQ(fs::exists(folder / e.name), !e.removed) << e.name;
    fs::remove_all(folder);
}

TEST(OutputFolder, WriteProblemNamesTheReasonAndLeavesNothing) {
    const fs::path folder = fs::path(::testing::TempDir()) / "write_problem";
    fs::create_directories(folder);
    EXPECT_EQ(vmedia::writeProblem((folder / "out.png").string()), "");
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(vmedia::writeProblem("/nonexistent-folder/out.png"), "No such file or directory");
    EXPECT_NE(vmedia::writeProblem("/sys/out.png"), "") << "/sys takes no files, even from root";
    fs::remove_all(folder);
}

}  // namespace
