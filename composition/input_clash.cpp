#include "composition/input_clash.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace vshot {
namespace {

namespace fs = std::filesystem;

// The folder as the file system sees it (links followed), then the file name;
// a name that is itself a link is followed too.
fs::path realName(const std::string& path) {
    std::error_code ec;
    const fs::path p(path);
    if (fs::is_symlink(fs::symlink_status(p, ec))) {
        const fs::path target = fs::weakly_canonical(p, ec);
        if (!ec) return target;
    }
    const fs::path folder = p.parent_path().empty() ? fs::path(".") : p.parent_path();
    const fs::path real = fs::weakly_canonical(folder, ec);
    return (ec ? fs::absolute(folder, ec) : real) / p.filename();
}

// An input resolved once: its real folder and the file name or name pattern.
struct RealInput {
    const ShotInput* input;
    fs::path folder;
    vmedia::SequencePattern name;  // the file name alone
};

RealInput resolved(const ShotInput& in) {
    if (!in.files.sequence) {
        const fs::path real = realName(in.files.before);
        return {&in, real.parent_path(), {real.filename().string(), "", 0, false}};
    }
    // The number is in the file name only, so the folder is every frame's.
    const fs::path before(in.files.before + "0");
    std::string prefix = before.filename().string();
    prefix.pop_back();
    const fs::path folder = realName((before.parent_path() / "x").string()).parent_path();
    return {&in, folder, {prefix, in.files.after, in.files.digits, true}};
}

// Whether `name` is a frame of the sequence (exactly as it names them), and which.
bool namesAFrame(const vmedia::SequencePattern& p, const std::string& name, long long& number) {
    if (name.size() <= p.before.size() + p.after.size() || name.compare(0, p.before.size(), p.before) != 0 ||
        name.compare(name.size() - p.after.size(), p.after.size(), p.after) != 0)
        return false;
    const std::string digits = name.substr(p.before.size(), name.size() - p.before.size() - p.after.size());
    const size_t from = digits[0] == '-' ? 1 : 0;
    if (digits.size() == from || digits.size() > 18 ||
        !std::all_of(digits.begin() + long(from), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return false;
    number = std::stoll(digits);
    return vmedia::sequenceFileName(p, number) == name;
}

std::string clashWith(const fs::path& output, const RealInput& in) {
    if (output.parent_path() != in.folder) return "";
    const std::string name = output.filename().string();
    if (!in.name.sequence) return name == in.name.before ? in.input->files.before : "";
    long long number = 0;
    return namesAFrame(in.name, name, number) ? vmedia::sequenceFileName(in.input->files, number) : "";
}

}  // namespace

ShotInput inputFile(const std::string& role, const std::string& path) { return {role, {path, "", 0, false}}; }

std::vector<ShotInput> compositionInputs(const CompositionModel& file, const std::string& compositionPath) {
    std::vector<ShotInput> inputs;
    if (!compositionPath.empty()) inputs.push_back(inputFile("the composition file", compositionPath));
    for (const LayerEntry& layer : file.layers) {
        if (layer.type != LayerType::Footage || layer.footage.files.before.empty()) continue;
        const std::string what = layer.footage.files.sequence ? "a frame of the footage of layer \"" : "the footage of layer \"";
        inputs.push_back({what + layer.name + "\"", layer.footage.files});
    }
    return inputs;
}

std::string outputOverInput(const std::vector<std::string>& outputs, const std::vector<ShotInput>& inputs) {
    std::vector<RealInput> real;
    for (const ShotInput& in : inputs) real.push_back(resolved(in));
    if (real.empty() || outputs.empty()) return "";
    // Frames share a folder: it is resolved once, and only links among the names looked at.
    const fs::path folder = realName(outputs.front()).parent_path();
    const fs::path firstFolder = fs::path(outputs.front()).parent_path();
    for (const std::string& out : outputs) {
        std::error_code ec;
        const bool link = fs::is_symlink(fs::symlink_status(out, ec));
        const fs::path name = !link && fs::path(out).parent_path() == firstFolder ? folder / fs::path(out).filename()
                                                                                  : realName(out);
        for (const RealInput& in : real)
            if (const std::string input = clashWith(name, in); !input.empty())
                return "output " + out + " is " + in.input->role + " (" + input +
                       "); the shot would write over what it reads, so give another output name";
    }
    return "";
}

}  // namespace vshot
