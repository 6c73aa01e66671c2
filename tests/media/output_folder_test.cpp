// The check that an output folder takes a file leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

// Temporaries of machines known dead go whatever their age; a machine's
// temporaries are told by its host tag, a domain name or not.
TEST(OutputFolder, TemporariesOfDeadMachinesAreRemoved) {
    const fs::path folder = fs::path(::testing::TempDir()) / "dead_hosts";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const struct {
        std::string name;
        bool stays;
    } entries[] = {
        {".f_0001.png.tmp-node2-123", false},
        {".f_0001.png.tmp-node2_site_org-124", false},
        {".f_0001.png.tmp-node22-125", true},
        {".f_0001.png.tmp-node3-126", true},
        {".f_0009.png.tmp-node2-127", true},  // not a frame asked about
    };
    for (const auto& e : entries) std::ofstream(folder / e.name) << "half a frame";
    EXPECT_EQ(vmedia::removeStaleTemporaries(folder.string(), {"f_0001.png"}, {"node2"}), 2u);
    for (const auto& e : entries) EXPECT_EQ(fs::exists(folder / e.name), e.stays) << e.name;
    fs::remove_all(folder);
}

}  // namespace
