// A small picture of each preset: the preset applied to the bundled example,
// rendered once by `voxtera render` and kept in the user's cache folder
// ($XDG_CACHE_HOME or ~/.cache, voxtera/preset-pictures), named by what it
// depends on, so a changed preset is rendered anew.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace studio {

struct PresetPictureSetup {
    std::string executable, pluginPath;
    std::string example;  // a picture
};

// The PNG; throws std::runtime_error saying why when the render fails.
std::vector<uint8_t> presetPicture(const PresetPictureSetup& setup, const std::string& presetPath);

}  // namespace studio
