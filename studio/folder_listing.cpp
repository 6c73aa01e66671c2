/*
 * Lists what a composition's folder offers: JSON files sorted into kinds by their content, and
 * footage recognised by file name alone. Both listings skip hidden files and symbolic links, and a
 * folder that cannot be read gives an empty list instead of an error. The preset name check stands
 * apart and touches no file.
 */
#include "studio/folder_listing.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "composition/control_fields.h"
#include "composition/effect_reader.h"
#include "media/file_extension.h"
#include "media/video_files.h"

namespace studio {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// In bytes, 4 MiB; larger files are left out of the listing without being opened.
constexpr uintmax_t kMaxListedFile = 4 * 1024 * 1024;

// An effect block: every member a settings field name (a package.json is not).
bool isPreset(const json& j) {
    // An object with no members passes as well, so "{}" counts as a preset.
    const std::vector<std::string>& fields = vshot::controlFieldNames();
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != vshot::kFitKey && std::find(fields.begin(), fields.end(), it.key()) == fields.end()) return false;
    return true;
}

}  // namespace

// Gives an empty string when the file cannot be opened. It sets no limit itself: listFolder checks
// the size before calling.
std::string readSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<ListedFile> listFolder(const std::string& folder) {
    std::vector<ListedFile> out;
    for (const char* sub : {"", "presets"}) {
        const fs::path dir = *sub ? fs::path(folder) / sub : fs::path(folder);
        std::error_code ec;
        // A link could lead out of the folder: neither a linked presets/ nor a
        // linked file is listed, so none is ever opened.
        if (!fs::is_directory(fs::symlink_status(dir, ec))) continue;
        std::vector<ListedFile> here;
        for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
            const std::string name = e.path().filename().string();
            if (name.empty() || name[0] == '.' || e.path().extension() != ".json") continue;
            // If the size cannot be read, file_size returns the largest value there is, so the
            // file is skipped too.
            if (!fs::is_regular_file(e.symlink_status(ec)) || e.file_size(ec) > kMaxListedFile) continue;
            // Stays "other" if parsing throws below, so a broken file is still listed.
            ListedFile f{*sub ? std::string(sub) + "/" + name : name, "other"};
            try {
                // The last two arguments turn on exceptions and let comments pass.
                const json j = json::parse(readSmallFile(e.path().string()), nullptr, true, true);
                if (j.is_object() && (j.contains("composition") || j.contains("layers"))) f.kind = "composition";
                else if (j.is_object() && isPreset(j)) f.kind = "preset";
            } catch (const std::exception&) {
            }
            here.push_back(f);
        }
        // Sorted within each folder, so the folder's own files come before those in presets/.
        std::sort(here.begin(), here.end(), [](const ListedFile& a, const ListedFile& b) { return a.name < b.name; });
        out.insert(out.end(), here.begin(), here.end());
    }
    return out;
}

std::vector<std::string> listFootage(const std::string& folder) {
    static const std::set<std::string> kPictures = {".png", ".jpg", ".jpeg", ".bmp", ".tga", ".gif", ".psd", ".hdr"};
    // The set and the map keep their entries sorted, whatever order the directory is read in.
    std::set<std::string> names;
    std::map<std::string, int> runs;  // sequence pattern -> files
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(folder), ec)) {
        const std::string name = e.path().filename().string();
        // A real file with % or # in its name would be taken for a sequence pattern.
        if (name.empty() || name[0] == '.' || name.find_first_of("%#") != std::string::npos ||
            !fs::is_regular_file(e.symlink_status(ec)))
            continue;
        const std::string ext = vmedia::lowerExtension(name);
        const bool picture = kPictures.count(ext) > 0;
        if (!picture && !vmedia::looksLikeVideo(name)) continue;
        const std::string stem = name.substr(0, name.size() - ext.size());
        size_t digits = 0;
        while (digits < stem.size() && std::isdigit(static_cast<unsigned char>(stem[stem.size() - 1 - digits]))) ++digits;
        // Something must stand before the digits, so "0001.png" is listed only as a picture. Nine
        // digits is also the most a sequence's reader accepts.
        if (picture && digits >= 2 && digits <= 9 && digits < stem.size()) {
            const std::string head = stem.substr(0, stem.size() - digits);
            // "ring_0001.PNG" counts towards "ring_%04d.PNG": the padding comes from the digits,
            // the extension is kept as written.
            ++runs[head + "%0" + std::to_string(digits) + "d" + name.substr(stem.size())];
        }
        // Files of a sequence are listed singly as well.
        names.insert(name);
    }
    std::vector<std::string> out;
    // One numbered picture alone is no sequence.
    for (const auto& [pattern, count] : runs)
        if (count >= 2) out.push_back(pattern);
    out.insert(out.end(), names.begin(), names.end());
    return out;
}

json listingJson(const std::vector<ListedFile>& files) {
    json out = json::array();
    for (const ListedFile& f : files) out.push_back({{"name", f.name}, {"kind", f.kind}});
    return out;
}

bool presetNameAllowed(const std::string& name) {
    // Starting with a letter or digit rules out hidden names and leading spaces.
    if (name.empty() || name.size() > 64 || !std::isalnum(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != ' ' && c != '.') return false;
    // Single dots are fine, so "look 1.2" passes and "look..2" does not.
    return name.find("..") == std::string::npos;
}

}  // namespace studio
