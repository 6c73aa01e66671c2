/*
 * Registers the `encode` command and runs it: parsing fills a shared EncodeOptions, and the
 * returned action passes it to runEncode, which leaves the encoding to assembleVideo. Progress and
 * the interruption notice go to stderr, the closing summary to `out`.
 */
#include "cli/encode_command.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <ostream>

#include "cli/exit_status.h"
#include "cli/subcommand.h"
#include "shot/video_assembly.h"

namespace vcli {

int runEncode(const EncodeOptions& o, std::ostream& out) {
    const bool show = o.progress || ::isatty(STDERR_FILENO);
    const vshot::AssembledVideo video =
        vshot::assembleVideo({o.pattern, o.output, o.rate, {o.crf, o.preset}}, [show](long long done, long long total) {
            // The leading \r without a newline redraws one line in place, so both returns below
            // first end or erase that line.
            if (show) std::fprintf(stderr, "\rencoded %lld of %lld frames", done, total);
        });
    if (video.interrupted) {
        if (show) std::fputs("\r\033[K", stderr);
        std::fprintf(stderr, "voxtera: interrupted; %s not written\n", o.output.c_str());
        return kExitInterrupted;
    }
    if (show) std::fputs("\n", stderr);
    out << "wrote " << o.output << " (" << video.frames << " frames, " << video.width << " x " << video.height << ")\n";
    return kExitOk;
}

Subcommand addEncodeCommand(CLI::App& app, CommandContext&) {
    // CLI11 keeps references to these fields and writes them while parsing, after this function
    // has returned; the lambda's copy of the pointer keeps them alive until the command runs.
    auto encode = std::make_shared<EncodeOptions>();
    CLI::App* encodeCmd = app.add_subcommand(
        "encode",
        "Encode a finished image sequence (PATTERN with #### or %04d for the frame number) into one video: "
        ".mp4 (H.264), .mov (ProRes 4444 with alpha) or .webm (VP9 with alpha). Frames are taken from the "
        "lowest number present up to the first gap. Written whole or not at all.");
    encodeCmd->add_option("PATTERN", encode->pattern, "The frames, e.g. out/f_####.png")->required();
    encodeCmd->add_option("-o,--output", encode->output, "The video to write")->required();
    // capture_default_str reads the field at registration, so the help shows the struct's own
    // default, here 24.
    encodeCmd->add_option("--rate", encode->rate, "Frames a second (23.976 and 29.97 are taken as 24000/1001 and 30000/1001)")
        ->capture_default_str();
    encodeCmd->add_option("--crf", encode->crf, "Constant quality of H.264 and VP9, 0 (best) to 51")->capture_default_str();
    encodeCmd->add_option("--preset", encode->preset, "libx264's speed preset")->capture_default_str();
    encodeCmd->add_flag("--progress", encode->progress, "Show progress on stderr (always shown when stderr is a terminal)");
    return {encodeCmd, [encode] { return runEncode(*encode, std::cout); }};
}

}  // namespace vcli
