#include "cli/encode_command.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <ostream>
#include <system_error>
#include <vector>

#include "cli/cli_error.h"
#include "cli/subcommand.h"
#include "media/image_io.h"
#include "media/media_error.h"
#include "media/sequence_pattern.h"
#include "media/video_files.h"
#include "shot/interrupt.h"

namespace vcli {
namespace {

// The frame numbers of the files the pattern names, sorted.
std::vector<long long> framesPresent(const vmedia::SequencePattern& p) {
    namespace fs = std::filesystem;
    // The number's place stands in for a name, so "out/" splits as "out" and "".
    const fs::path first(p.before + "0");
    const fs::path folder = first.parent_path();
    std::string prefix = first.filename().string();
    prefix.pop_back();
    std::vector<long long> numbers;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder.empty() ? fs::path(".") : folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() <= prefix.size() + p.after.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - p.after.size(), p.after.size(), p.after) != 0)
            continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - p.after.size());
        if (digits.size() > 12 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            continue;
        // Only the name the pattern gives the number: f_00004.png is no frame of f_####.png.
        const long long number = std::stoll(digits);
        if (prefix + digits + p.after != fs::path(vmedia::sequenceFileName(p, number)).filename().string()) continue;
        numbers.push_back(number);
    }
    if (ec) throw BadInput("cannot list the folder of " + p.before + ": " + ec.message());
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

std::string paddingText(const vmedia::SequencePattern& p) {
    if (p.digits == 0) return "the number unpadded";
    return "the number in " + std::to_string(p.digits) + " digits, more only past " + std::string(size_t(p.digits), '9');
}

}  // namespace

int runEncode(const EncodeOptions& o, std::ostream& out) {
    vmedia::SequencePattern pattern;
    std::string error;
    if (!vmedia::parseSequencePattern(o.pattern, pattern, error)) throw BadInput(error);
    if (!pattern.sequence) throw BadInput(o.pattern + " has no #### or %04d for the frame number");
    if (!vmedia::isVideoOutput(o.output))
        throw BadInput("output " + o.output + ": encode writes a video, .mp4, .mov or .webm");
    if (const std::string problem = vmedia::outputFormatProblem(o.output); !problem.empty()) throw BadInput(problem);
    if (!(o.rate > 0 && o.rate <= 1000)) throw BadInput("--rate " + std::to_string(o.rate) + ": use more than 0, up to 1000");
    const vmedia::VideoSettings settings{o.crf, o.preset};
    if (const std::string problem = vmedia::videoSettingsProblem(settings); !problem.empty()) throw BadInput(problem);

    const std::vector<long long> numbers = framesPresent(pattern);
    if (numbers.empty())
        throw BadInput("no files match " + o.pattern + " (names such as " + vmedia::sequenceFileName(pattern, 1) +
                       ", " + paddingText(pattern) + ")");
    for (size_t i = 1; i < numbers.size(); ++i)
        if (numbers[i] != numbers[i - 1] + 1)
            throw BadInput("frame " + vmedia::sequenceFileName(pattern, numbers[i - 1] + 1) + " is missing (" +
                           std::to_string(numbers.size()) + " frames from " + std::to_string(numbers.front()) +
                           " to " + std::to_string(numbers.back()) + " are there)");

    const bool show = o.progress || ::isatty(STDERR_FILENO);
    vshot::InterruptGuard guard;
    std::unique_ptr<vmedia::VideoOutput> video;
    int width = 0, height = 0;
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (vshot::interruptSignal()) {
            if (show) std::fputs("\r\033[K", stderr);
            std::fprintf(stderr, "voxtera: interrupted; %s not written\n", o.output.c_str());
            return kExitInterrupted;
        }
        const std::string name = vmedia::sequenceFileName(pattern, numbers[i]);
        vmedia::RgbaImage frame;
        try {
            frame = vmedia::loadImage(name);
        } catch (const vmedia::ReadError& e) {
            throw CommandFailed(std::string(e.what()) + "; " + o.output + " not written");
        }
        if (!video) {
            width = frame.width;
            height = frame.height;
            if (const std::string problem = vmedia::videoSizeProblem(o.output, width, height); !problem.empty())
                throw BadInput(problem + " (" + name + ")");
            video = vmedia::openVideoOutput(o.output, width, height, o.rate, settings);
        } else if (frame.width != width || frame.height != height) {
            throw BadInput(name + " is " + std::to_string(frame.width) + " x " + std::to_string(frame.height) +
                           ", the frames before it " + std::to_string(width) + " x " + std::to_string(height) +
                           "; " + o.output + " not written");
        }
        video->write(frame);
        if (show) std::fprintf(stderr, "\rencoded %zu of %zu frames", i + 1, numbers.size());
    }
    video->finish();
    if (show) std::fputs("\n", stderr);
    out << "wrote " << o.output << " (" << numbers.size() << " frames, " << width << " x " << height << ")\n";
    return kExitOk;
}

Subcommand addEncodeCommand(CLI::App& app, CommandContext&) {
    auto encode = std::make_shared<EncodeOptions>();
    CLI::App* encodeCmd = app.add_subcommand(
        "encode",
        "Encode a finished image sequence (PATTERN with #### or %04d for the frame number) into one video: "
        ".mp4 (H.264), .mov (ProRes 4444 with alpha) or .webm (VP9 with alpha). Frames are taken from the "
        "lowest number present up to the first gap. Written whole or not at all.");
    encodeCmd->add_option("PATTERN", encode->pattern, "The frames, e.g. out/f_####.png")->required();
    encodeCmd->add_option("-o,--output", encode->output, "The video to write")->required();
    encodeCmd->add_option("--rate", encode->rate, "Frames a second (23.976 and 29.97 are taken as 24000/1001 and 30000/1001)")
        ->capture_default_str();
    encodeCmd->add_option("--crf", encode->crf, "Constant quality of H.264 and VP9, 0 (best) to 51")->capture_default_str();
    encodeCmd->add_option("--preset", encode->preset, "libx264's speed preset")->capture_default_str();
    encodeCmd->add_flag("--progress", encode->progress, "Show progress on stderr (always shown when stderr is a terminal)");
    return {encodeCmd, [encode] { return runEncode(*encode, std::cout); }};
}

}  // namespace vcli
