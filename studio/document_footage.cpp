// A document made of footage alone: a picture, an image sequence or a video
// becomes a one-layer composition of its size, rate and length.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "composition/effect_reader.h"
#include "composition/shot_error.h"
#include "media/footage_source.h"
#include "media/image_io.h"
#include "media/media_error.h"
#include "media/sequence_pattern.h"
#include "media/video_files.h"
#include "studio/document.h"

namespace studio {

namespace fs = std::filesystem;

namespace {

// The numbers of a sequence's files on disk from the first one on without a gap:
// {first, count}, count 0 when there is none.
std::pair<long long, long long> sequenceRun(const vmedia::SequencePattern& p) {
    const fs::path before(p.before);
    // A pattern with no folder part is looked for in the current directory.
    const fs::path dir = before.has_parent_path() ? before.parent_path() : fs::path(".");
    const std::string head = before.filename().string();
    std::vector<long long> numbers;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        // The name must be longer than both fixed parts together, which leaves at least one
        // character for the number and keeps the subtraction below from wrapping around.
        if (name.size() <= head.size() + p.after.size() || name.compare(0, head.size(), head) != 0 ||
            name.compare(name.size() - p.after.size(), p.after.size(), p.after) != 0)
            continue;
        const std::string digits = name.substr(head.size(), name.size() - head.size() - p.after.size());
        // Nine digits at most, so stoll cannot overflow.
        if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) continue;
        // The number put back into the pattern must give this very name. With "clip_%04d.png", a
        // file "clip_12.png" reads as 12 but comes back as "clip_0012.png", so it is left out.
        if (vmedia::sequenceFileName(p, std::stoll(digits)) == (dir / name).string() ||
            vmedia::sequenceFileName(p, std::stoll(digits)) == name)
            numbers.push_back(std::stoll(digits));
    }
    // A directory is read in no particular order, and the count below needs ascending numbers: 3,
    // 4, 5, 9 gives {3, 3}, stopping at the gap before 9.
    std::sort(numbers.begin(), numbers.end());
    if (numbers.empty()) return {0, 0};
    long long count = 1;
    while (size_t(count) < numbers.size() && numbers[size_t(count)] == numbers[0] + count) ++count;
    return {numbers[0], count};
}

}  // namespace

// Works out size, rate and length in one of three ways (sequence, video, single picture), then
// builds the JSON around them and passes it through commit like an edit.
Document Document::fromFootage(const std::string& path) {
    // Made absolute so that even a bare file name has a parent folder for folder_ and the save
    // path.
    const fs::path file = fs::absolute(fs::path(path));
    vmedia::SequencePattern pattern;
    std::string patternError;
    if (!vmedia::parseSequencePattern(file.string(), pattern, patternError)) throw vshot::ShotInputError(patternError);
    OJson layer;
    OJson composition;
    std::string stem = file.stem().string();
    layer["type"] = "footage";
    // Only the file name is stored, since folder_ below is the footage's own folder.
    layer["source"] = file.filename().string();
    try {
        if (pattern.sequence) {
            const auto [first, count] = sequenceRun(pattern);
            if (count == 0)
                throw vshot::ShotInputError("no files of the sequence " + path + " (" +
                                            vmedia::sequenceFileName(pattern, 1) + ", ...)");
            // Only the first picture is opened; its size stands for the whole run.
            const vhost::ImagePtr picture = vmedia::openStill(vmedia::sequenceFileName(pattern, first))->frameAt(0);
            composition = {{"width", picture->width}, {"height", picture->height}, {"frameRate", 24}, {"duration", count}};
            // A run that starts at clip_0101 stores 101 here, and its duration counts from there.
            layer["firstFrame"] = first;
            // "clip_%04d.png" leaves "clip_", trimmed to "clip"; a bare "%04d.png" leaves nothing
            // and becomes "sequence".
            stem = fs::path(pattern.before).filename().string();
            while (!stem.empty() && (stem.back() == '_' || stem.back() == '.' || stem.back() == '-')) stem.pop_back();
            if (stem.empty()) stem = "sequence";
        } else if (vmedia::looksLikeVideo(file.string())) {
            const vmedia::FootageSourcePtr clip = vmedia::openVideo(file.string());
            const vmedia::PictureSize size = clip->probe(0);
            // A clip that reports no frames still gets a duration of one.
            composition = {{"width", size.width}, {"height", size.height}, {"frameRate", numberJson(clip->ownFrameRate())},
                           {"duration", std::max<long long>(1, clip->frameCount())}};
        } else {
            const vmedia::RgbaImage image = vmedia::loadImage(file.string());
            composition = {{"width", image.width}, {"height", image.height}, {"frameRate", 24}, {"duration", 1}};
        }
    } catch (const vmedia::ReadError& e) {
        // Media errors become the one exception type this function promises its callers.
        throw vshot::ShotInputError(e.what());
    }
    Document d;
    d.folder_ = file.parent_path().string();
    fs::path save = file.parent_path() / (stem + ".json");
    // An existing file is never chosen: with clip.json taken, clip_2.json is tried, then
    // clip_3.json.
    for (int n = 2; fs::exists(save); ++n) save = file.parent_path() / (stem + "_" + std::to_string(n) + ".json");
    d.savePath_ = save.string();
    d.name_ = save.filename().string();
    OJson root;
    root["composition"] = composition;
    // Ordered JSON keeps insertion order, so the name goes in first and the members gathered above
    // follow it.
    OJson named;
    named["name"] = stem;
    for (auto it = layer.begin(); it != layer.end(); ++it) named[it.key()] = it.value();
    named["effect"] = OJson{{vshot::kFitKey, true}};  // the footage fills the frame
    root["layers"] = OJson::array({named});
    d.commit(std::move(root));
    return d;
}


}  // namespace studio
