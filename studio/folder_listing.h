// The files of a composition's folder that the page may name: the .json files
// in it and in its presets/ folder, each a composition, a preset (an effect
// block) or something else. The page names files only as entries of a listing.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace studio {

struct ListedFile {
    std::string name;  // relative to the folder: "look.json", "presets/look.json"
    std::string kind;  // "composition", "preset" or "other"
};

std::vector<ListedFile> listFolder(const std::string& folder);
nlohmann::json listingJson(const std::vector<ListedFile>& files);
// The footage files directly in the folder the page may add as a layer:
// pictures, videos, and image sequences as one pattern ("rings_%04d.png").
std::vector<std::string> listFootage(const std::string& folder);
// Reads a file of at most a few MiB (listed files are).
std::string readSmallFile(const std::string& path);
// A name the page may give a new preset: letters, digits, space, _ - and .
bool presetNameAllowed(const std::string& name);

}  // namespace studio
