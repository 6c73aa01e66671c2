// The check that an output folder takes a file leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "media/output_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(OutputFolder, WriteProblemNamesTheReasonAndLeavesNothing) {
    const fs::path folder = fs::path(::testing::TempDir()) / "write_problem";
    fs::remove_all(folder);
    fs::create_directories(folder);
    EXPECT_EQ(vmedia::writeProblem((folder / "out.png").string()), "");
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(vmedia::writeProblem("/nonexistent-folder/out.png"), "No such file or directory");
    EXPECT_NE(vmedia::writeProblem("/sys/out.png"), "") << "/sys takes no files, even from root";
    fs::remove_all(folder);
}

}  // namespace
