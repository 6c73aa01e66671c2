// The files a page may name: only those really inside the composition's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "studio/folder_listing.h"

namespace {

namespace fs = std::filesystem;

struct ScratchFolder {
    // The object's address is part of the name, so the folders of one test, which exist at the
    // same time, do not collide.
    fs::path root = fs::temp_directory_path() / ("voxtera-listing-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    ScratchFolder() { fs::create_directories(root); }
    ~ScratchFolder() {
        // With an error code remove_all reports a failure instead of throwing, which would end the
        // program from a destructor. It removes a link itself and not what the link points to.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
};

// Keeps the order of the listing, so the tests check that as well.
std::vector<std::string> names(const std::string& folder) {
    std::vector<std::string> out;
    for (const studio::ListedFile& f : studio::listFolder(folder)) out.push_back(f.name);
    return out;
}

TEST(StudioListing, LinksLeadingOutOfTheFolderAreNotListed) {
    ScratchFolder outside, comp, linkedPresets;
    outside.write(outside.root / "secret.json", "{\"viewAngle\": 60}");
    comp.write(comp.root / "shot.json", "{\"layers\": []}");
    comp.write(comp.root / "presets" / "warm.json", "{\"viewAngle\": 40}");
    // The target has the same form as the preset below, so only where the link leads can keep it
    // out.
    fs::create_symlink(outside.root / "secret.json", comp.root / "linked.json");
    fs::create_symlink(outside.root / "secret.json", comp.root / "presets" / "linked.json");
    EXPECT_EQ(names(comp.root.string()), (std::vector<std::string>{"shot.json", "presets/warm.json"}));

    // presets/ itself a link out of the folder
    linkedPresets.write(linkedPresets.root / "shot.json", "{\"layers\": []}");
    // Here secret.json is an ordinary file; it is the folder above it that leads outside.
    fs::create_directory_symlink(outside.root, linkedPresets.root / "presets");
    EXPECT_EQ(names(linkedPresets.root.string()), (std::vector<std::string>{"shot.json"}));
}

}  // namespace
