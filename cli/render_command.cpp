/*
 * Declares the render command and sends its input down one of three paths. Parsing fills a
 * RenderOptions that the returned callback keeps alive; when main() runs the callback, runRender
 * copies the shot out of it, adds the plug-in path and picks the renderer by the kind of input.
 * Layer pictures are passed on for a single picture only, and the other two paths refuse them
 * before rendering starts.
 */
#include "cli/render_command.h"

#include <memory>
#include <string>

#include "cli/clip_render.h"
#include "cli/params_command.h"
#include "cli/picture_render.h"
#include "cli/shot_options.h"
#include "cli/subcommand.h"
#include "cli/terminal_shot.h"
#include "errors/errors.h"
#include "media/video_files.h"

namespace vcli {

namespace {

// Either option alone is enough to refuse. The text in why ends the message, so each caller
// explains its own kind of input.
void requireNoLayerPictures(const RenderOptions& options, const std::string& why) {
    if (!options.sourceLayer.empty() || !options.driverLayer.empty())
        throw verrors::BadInput("--source-layer and --driver-layer apply to a single picture; " + why);
}

}  // namespace

// Every input becomes a composition, made by its own maker; the shot checks and renders it.
int runRender(const std::string& pluginPath, const RenderOptions& options) {
    // Works on a copy, which leaves the parsed options unchanged. The plug-in path is set here
    // because addShotOptions does not bind it.
    vshot::ShotRequest shot = options.shot;
    shot.pluginPath = pluginPath;
    // A composition is recognised by its name alone, before the video test. Whatever neither test
    // accepts is treated as a picture, so an unknown kind of file ends up in renderPicture.
    if (isCompositionFile(shot.composition)) {
        requireNoLayerPictures(options, "a composition file names the effect's layers itself");
        return renderShotOnTerminal(shot, options.eventsFd);
    }
    if (vmedia::looksLikeVideo(shot.composition)) {
        requireNoLayerPictures(options, "a clip is its own source");
        return renderClip(shot, options.eventsFd);
    }
    // The braces fill PictureLayers by position: picture, source layer, driver layer. This
    // temporary lives until renderPicture returns, which matters because the shot's maker holds a
    // reference to it.
    return renderPicture(shot, {shot.composition, options.sourceLayer, options.driverLayer}, options.eventsFd);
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
    // CLI11 stores references to these members and writes to them during parsing, after this
    // function has returned. Shared ownership with the callback below keeps them alive that long.
    auto render = std::make_shared<RenderOptions>();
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
    addShotOptions(*renderCmd, render->shot, ShotCommand::Render);
    renderCmd->add_option("--source-layer", render->sourceLayer,
                          "A picture for \"Layer to use\" (the layer the object is made of); default: INPUT");
    renderCmd->add_option("--driver-layer", render->driverLayer,
                          "A picture for the Layer Driver's \"Layer to use\"");
    renderCmd->add_option("--plugin", context.pluginPath, kPluginHelp);
    // For the studio, which starts `render` as a child and reads what happens.
    renderCmd->add_option("--events-fd", render->eventsFd, "Internal: the shot's events as typed lines on descriptor N")
        ->group("");
    // The plug-in path is read when the command runs, not when it is declared, because --plugin
    // has not been parsed yet at this point. context is held by reference and must outlive the
    // callback.
    return {renderCmd, [render, &context] { return runRender(context.pluginPath, *render); }};
}

}  // namespace vcli
