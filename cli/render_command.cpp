#include "cli/render_command.h"

#include <memory>
#include <string>

#include "cli/clip_render.h"
#include "cli/params_command.h"
#include "cli/picture_render.h"
#include "cli/subcommand.h"
#include "cli/terminal_shot.h"
#include "media/video_files.h"

namespace vcli {

// Every input becomes a composition, made by its own maker; the shot checks and renders it.
int runRender(const std::string& pluginPath, const RenderOptions& options) {
    if (isCompositionFile(options.input)) return renderComposition(pluginPath, options);
    if (vmedia::looksLikeVideo(options.input)) return renderClip(pluginPath, options);
    return renderPicture(pluginPath, options);
}

namespace {

const char* const kRenderExamples =
    "Examples:\n"
    "  voxtera render examples/photo.png -o out/spheres.png --settings presets/lit-spheres.json --background black\n"
    "  voxtera render examples/photo.png -o out/grid.png --set objectType=Grid --set twistX=160 --fit\n"
    "  voxtera render examples/example.json -o out/example.mp4 --jobs 4\n"
    "  voxtera render examples/dolly.json -o out/dolly/dolly_####.png --frames 0-23 --skip-existing\n"
    "  voxtera render clip.mp4 -o out/points.mov --settings my-look.json --fit\n";

}  // namespace

Subcommand addRenderCommand(CLI::App& app, CommandContext& context) {
    auto render = std::make_shared<RenderOptions>();
    auto background = std::make_shared<std::string>();
    CLI::App* renderCmd = app.add_subcommand(
        "render",
        "Apply the effect to INPUT (the layer it sits on; composition size = image size, time 0), render one "
        "frame through the plug-in and write it as an 8-bit RGBA PNG of the output size. The file is written "
        "whole or not at all; on success its name is printed. INPUT ending in .json is a composition file "
        "(see examples/README.md): each frame is rendered to OUT, where #### or %04d stands for the frame number; "
        "exit status 0 every frame written, 1 a frame failed (the others are written), 2 bad input, "
        "130 interrupted (SIGINT/SIGTERM; finished frames stay, no file is half written). INPUT that is a video "
        "clip is its own layer (composition = the clip's size, rate and length), rendered like a composition. "
        "OUT's extension chooses the format: .png, - (the PNG of a still or a one-frame composition on standard "
        "output), or a video (.mp4 H.264, .mov ProRes 4444 with alpha, .webm VP9 with alpha) holding every frame, "
        "written only when every frame rendered (a failed frame: exit 1 and no video).");
    renderCmd->footer(kRenderExamples);
    renderCmd->add_option("INPUT", render->input,
                          "The picture the effect is applied to (PNG, or any format stb_image reads), a "
                          "composition file (.json), or a video clip (each frame its own layer)")
        ->required();
    renderCmd->add_option("-o,--output", render->output,
                          "The file to write; its extension chooses the format: .png (- for standard output), "
                          ".mp4, .mov or .webm (every frame of a composition or clip in one video)")
        ->required();
    renderCmd->add_option("--set", render->sets, kSetHelp)->allow_extra_args(false)->type_name("KEY=VALUE");
    renderCmd->add_option("--downsample", render->downsample, "Render at 1/N of the full resolution, as a host's preview does")
        ->capture_default_str();
    renderCmd->add_option("--source-layer", render->sourceLayer,
                          "A picture for \"Layer to use\" (the layer the object is made of); default: INPUT");
    renderCmd->add_option("--driver-layer", render->driverLayer,
                          "A picture for the Layer Driver's \"Layer to use\"");
    CLI::Option* premultiplied = renderCmd->add_flag(
        "--premultiplied", render->premultiplied,
        "Write the output world's premultiplied bytes as they are (default: straight alpha, un-premultiplied)");
    CLI::Option* bg = renderCmd->add_option(
        "--background", *background,
        "Flatten the frame over an opaque colour (black, white, grey, ..., #rrggbb, or r,g,b); shows the "
        "additive \"Add\" look, whose colour can exceed its alpha, as it looks over that colour");
    bg->excludes(premultiplied);
    renderCmd->add_flag("--strict", render->strict,
                        "Refuse settings that would have no effect (a --set or a composition's effect value for a "
                        "control hidden under the chosen Object Type and Blending Mode, the layer driver on without "
                        "a driver layer, a driver layer with the driver off) with exit status 2 before anything "
                        "renders; without it each is one warning line on stderr");
    renderCmd->add_flag("--progress", render->progress,
                        "Show the plug-in's progress on stderr (always shown when stderr is a terminal)");
    renderCmd->add_option("--frames", render->frames,
                          "Composition files: the frames to render, A, A-B or A-BxSTEP (every STEP-th), counted "
                          "from 0; A and B may be times in seconds (2s-4.5s: the frames holding them); default: all");
    renderCmd->add_option("--jobs", render->jobs,
                          "Composition files: render in N worker processes, each loading the plug-in (it renders "
                          "one frame per process at a time; each draws with cores / N llvmpipe threads unless LP_NUM_THREADS is set)")
        ->capture_default_str();
    renderCmd->add_option("--plugin", context.pluginPath, kPluginHelp);
    renderCmd->add_option("--settings", render->settings,
                          "A look (presets/*.json, or `voxtera params --export`): control values by settings field "
                          "name applied before the --set values; \"fit\": true in it acts as --fit");
    renderCmd->add_flag("--fit", render->fit,
                        "Frame the layer: anchor at its centre, the effect's own camera and point of interest "
                        "straight in front at the distance where the untransformed layer fills the frame at the "
                        "view angle; values the look or --set give for these controls win");
    renderCmd->add_flag("--skip-existing", render->skipExisting,
                        "Composition files: leave frames whose output file exists (resumes an interrupted shot); processes "
                        "sharing the folder claim each frame first (a lock on .NAME.claim), so each renders once");
    renderCmd->add_option("--png-compression", render->pngCompression,
                          "PNG outputs: 0 (none, fastest) to 9 (smallest files, slowest)")
        ->capture_default_str();
    renderCmd->add_option("--crf", render->crf, "Video outputs: constant quality of H.264 and VP9, 0 (best) to 51")
        ->capture_default_str();
    renderCmd->add_option("--preset", render->preset, "Video outputs: libx264's speed preset (ultrafast ... veryslow)")
        ->capture_default_str();
    // For the studio, which starts `render` as a child and reads what happens.
    renderCmd->add_option("--events-fd", render->eventsFd, "Internal: the shot's events as typed lines on descriptor N")
        ->group("");
    return {renderCmd, [render, background, bg, &context] {
                if (*bg) render->background = *background;
                return runRender(context.pluginPath, *render);
            }};
}

}  // namespace vcli
