// voxtera: the command line of the stand-in host. Loads the Voxtera plug-in the
// way a compositing host does and shows what it registers or renders.
#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

#include "cli/cli_error.h"
#include "cli/encode_command.h"
#include "cli/farm_command.h"
#include "cli/info_command.h"
#include "cli/params_command.h"
#include "cli/render_command.h"
#include "cli/version_command.h"
#include "media/media_error.h"
#include "shot/composition_error.h"
#include "shot/plugin_session.h"
#include "shot/shot_error.h"
#ifdef VOXTERA_STUDIO
#include "studio/studio_command.h"
#endif

namespace {

const char* const kSetHelp =
    "Set a control before anything runs; repeatable. KEY is the control's settings field name "
    "(the field column of `voxtera params`, e.g. objectType, viewAngle, fogColor). VALUE: popups take "
    "the choice name (any case) or its number; checkboxes on/off, 1/0, true/false; sliders a number "
    "within the control's valid range; the colour r,g,b (0-255), #rrggbb or a name. Layers are not set "
    "here. A bad --set is refused with exit status 2 and nothing is set.";

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"voxtera: load the Voxtera effect plug-in in a stand-in compositing host and show what it "
                 "registers, or render a frame with it.\n"
                 "Exit status: 0 done, 1 the plug-in or the system failed, 2 bad input (usage, files, --set "
                 "values, a missing plug-in).",
                 "voxtera"};
    app.require_subcommand(0, 1);
    // Options are -x and --name on every platform: an argument starting with '/'
    // is a path (Wine and MSYS users write absolute paths so), never an option.
    app.allow_windows_style_options(false);
    std::string pluginPath = vshot::defaultPluginPath();
    const char* const pluginHelp =
        "The plug-in library to load; default: $VOXTERA_PLUGIN, else Voxtera.so next to voxtera, else "
        "../lib/voxtera/Voxtera.so from it (an installed voxtera)";
    app.add_option("--plugin", pluginPath, pluginHelp)->capture_default_str();
    bool version = false;
    app.add_flag("--version", version, "Print voxtera's version, then the plug-in's PiPL version and about text");

    bool infoJson = false;
    CLI::App* info = app.add_subcommand(
        "info",
        "Load the plug-in, send global set-up, about and global set-down, read its PiPL and print effect name, "
        "category, match name, entry point, PiPL version, effect API version, version word, global out-flags, "
        "out-flags 2 and the about text.");
    info->add_flag("--json", infoJson,
                   "Print one JSON object with the keys name, category, matchName, entryPoint, piplVersion, "
                   "apiVersion, version, outFlags, outFlags2, about, pipl. piplVersion and apiVersion are strings "
                   "(\"2.0\", \"12.10\"); version, outFlags and outFlags2 are numbers; pipl is the PiPL's bytes "
                   "as one lowercase hex string; a property the PiPL lacks is null. Also outputs (the file "
                   "extensions this build writes) and video (whether it reads and writes video).");

    info->add_option("--plugin", pluginPath, pluginHelp);

    vcli::ParamsOptions params;
    CLI::App* paramsCmd = app.add_subcommand(
        "params",
        "Send parameter set-up, apply the --set values, tell the plug-in of the change (the visibility update), "
        "and list the controls as the host received them: index, settings field, current value, default, valid "
        "range and whether the host hides it (itself or through its group; a hidden control has no effect), "
        "group starts as [Group / Path] rows. TEXT lists only the controls whose field, name or group path "
        "holds it (any case). --wide lists all 166 with every column.");
    paramsCmd->add_option("TEXT", params.filter, "List only the controls whose field, name or group holds TEXT");
    paramsCmd->add_option("--describe", params.describe,
                          "Describe one control (a settings field such as sphereSize, a group path such as "
                          "\"Transform / Scale\", or an index): what it does, its unit, ranges, default and "
                          "current value, and the object types and blending modes it matters for")
        ->type_name("FIELD");
    paramsCmd->add_flag("--wide", params.wide,
                        "Every column, one row for each of the 166 controls: index, name, kind, group path, valid "
                        "and slider ranges, default, current value, decimals, disk ID, flags, settings field and "
                        "the host's hidden flag");
    paramsCmd->add_option("--set", params.sets, kSetHelp)->allow_extra_args(false)->type_name("KEY=VALUE");
    paramsCmd->add_flag("--json", params.json,
                        "Print a JSON array, one object per control with the keys index, name, kind (popup, "
                        "layer, slider, checkbox, color, groupStart, groupEnd), group (array of enclosing group "
                        "names), field (or null), validMin, validMax, sliderMin, sliderMax, default, value, "
                        "decimals, choices (popups), diskId, flags, hidden, description, mattersFor (an array of "
                        "{objectType, blendingModes} under which the control is shown). Slider numbers are in the "
                        "control's own units; popups give the 1-based choice number, checkboxes true/false, the "
                        "colour an object of red, green, blue, alpha; values a kind lacks are null. With "
                        "--describe, the one control's object.");

    paramsCmd->add_option("--plugin", pluginPath, pluginHelp);
    paramsCmd->add_option("--settings", params.settings,
                          "A look (a JSON object of control values by settings field name, as a composition's "
                          "\"effect\", without keys or layers) applied before the --set values");
    paramsCmd->add_flag("--export", params.exportLook,
                        "Print the values that differ from the defaults (--settings, then --set) as a look for "
                        "--settings, in the listing's order; {} for the defaults");

    vcli::RenderOptions render;
    std::string background;
    CLI::App* renderCmd = app.add_subcommand(
        "render",
        "Apply the effect to INPUT (the layer it sits on; composition size = image size, time 0), render one "
        "frame through the plug-in and write it as an 8-bit RGBA PNG of the output size. The file is written "
        "whole or not at all; on success its name is printed. INPUT ending in .json is a composition file "
        "(see examples/README.md): each frame is rendered to OUT, where #### or %04d stands for the frame number; "
        "exit status 0 every frame written, 1 a frame failed (the others are written), 2 bad input, "
        "130 interrupted (SIGINT/SIGTERM; finished frames stay, no file is half written). INPUT that is a video "
        "clip is its own layer (composition = the clip's size, rate and length), rendered like a composition. "
        "OUT's extension chooses the format: .png, - (a still's PNG on standard output), or a video (.mp4 H.264, "
        ".mov ProRes 4444 with alpha, .webm VP9 with alpha) holding every frame, written only when every frame "
        "rendered (a failed frame: exit 1 and no video).");
    renderCmd->add_option("INPUT", render.input,
                          "The picture the effect is applied to (PNG, or any format stb_image reads), a "
                          "composition file (.json), or a video clip (each frame its own layer)")
        ->required();
    renderCmd->add_option("-o,--output", render.output,
                          "The file to write; its extension chooses the format: .png (- for standard output), "
                          ".mp4, .mov or .webm (every frame of a composition or clip in one video)")
        ->required();
    renderCmd->add_option("--set", render.sets, kSetHelp)->allow_extra_args(false)->type_name("KEY=VALUE");
    renderCmd->add_option("--downsample", render.downsample, "Render at 1/N of the full resolution, as a host's preview does")
        ->capture_default_str();
    renderCmd->add_option("--source-layer", render.sourceLayer,
                          "A picture for \"Layer to use\" (the layer the object is made of); default: INPUT");
    renderCmd->add_option("--driver-layer", render.driverLayer,
                          "A picture for the Layer Driver's \"Layer to use\"");
    CLI::Option* premultiplied = renderCmd->add_flag(
        "--premultiplied", render.premultiplied,
        "Write the output world's premultiplied bytes as they are (default: straight alpha, un-premultiplied)");
    CLI::Option* bg = renderCmd->add_option(
        "--background", background,
        "Flatten the frame over an opaque colour (black, white, grey, ..., #rrggbb, or r,g,b); shows the "
        "additive \"Add\" look, whose colour can exceed its alpha, as it looks over that colour");
    bg->excludes(premultiplied);
    renderCmd->add_flag("--strict", render.strict,
                        "Refuse settings that would have no effect (a --set or a composition's effect value for a "
                        "control hidden under the chosen Object Type and Blending Mode, the layer driver on without "
                        "a driver layer, a driver layer with the driver off) with exit status 2 before anything "
                        "renders; without it each is one warning line on stderr");
    renderCmd->add_flag("--progress", render.progress,
                        "Show the plug-in's progress on stderr (always shown when stderr is a terminal)");
    renderCmd->add_option("--frames", render.frames,
                          "Composition files: the frames to render, A, A-B or A-BxSTEP (every STEP-th), counted "
                          "from 0; A and B may be times in seconds (2s-4.5s: the frames holding them); default: all");
    renderCmd->add_option("--jobs", render.jobs,
                          "Composition files: render in N worker processes, each loading the plug-in (it renders "
                          "one frame per process at a time; each draws with cores / N llvmpipe threads unless LP_NUM_THREADS is set)")
        ->capture_default_str();
    renderCmd->add_option("--plugin", pluginPath, pluginHelp);
    renderCmd->add_option("--settings", render.settings,
                          "A look (presets/*.json, or `voxtera params --export`): control values by settings field "
                          "name applied before the --set values; \"fit\": true in it acts as --fit");
    renderCmd->add_flag("--fit", render.fit,
                        "Frame the layer: anchor at its centre, the effect's own camera and point of interest "
                        "straight in front at the distance where the untransformed layer fills the frame at the "
                        "view angle; values the look or --set give for these controls win");
    renderCmd->add_flag("--skip-existing", render.skipExisting,
                        "Composition files: leave frames whose output file exists (resumes an interrupted shot); processes "
                        "sharing the folder claim each frame first (a lock on .NAME.claim), so each renders once");
    renderCmd->add_option("--png-compression", render.pngCompression,
                          "PNG outputs: 0 (none, fastest) to 9 (smallest files, slowest)")
        ->capture_default_str();
    renderCmd->add_option("--crf", render.crf, "Video outputs: constant quality of H.264 and VP9, 0 (best) to 51")
        ->capture_default_str();
    renderCmd->add_option("--preset", render.preset, "Video outputs: libx264's speed preset (ultrafast ... veryslow)")
        ->capture_default_str();

    vcli::EncodeOptions encode;
    CLI::App* encodeCmd = app.add_subcommand(
        "encode",
        "Encode a finished image sequence (PATTERN with #### or %04d for the frame number) into one video: "
        ".mp4 (H.264), .mov (ProRes 4444 with alpha) or .webm (VP9 with alpha). Frames are taken from the "
        "lowest number present up to the first gap. Written whole or not at all.");
    encodeCmd->add_option("PATTERN", encode.pattern, "The frames, e.g. out/f_####.png")->required();
    encodeCmd->add_option("-o,--output", encode.output, "The video to write")->required();
    encodeCmd->add_option("--rate", encode.rate, "Frames a second (23.976 and 29.97 are taken as 24000/1001 and 30000/1001)")
        ->capture_default_str();
    encodeCmd->add_option("--crf", encode.crf, "Constant quality of H.264 and VP9, 0 (best) to 51")->capture_default_str();
    encodeCmd->add_option("--preset", encode.preset, "libx264's speed preset")->capture_default_str();
    encodeCmd->add_flag("--progress", encode.progress, "Show progress on stderr (always shown when stderr is a terminal)");

    vcli::FarmCommand farm;
    vcli::addFarmCommand(app, farm);

#ifdef VOXTERA_STUDIO
    studio::StudioOptions studioOptions;
    CLI::App* studioCmd = app.add_subcommand(
        "studio",
        "Serve a live panel for the effect on 127.0.0.1: the controls as the plug-in registers and hides them, the "
        "layers, cameras and lights, its preview at the current time, a time line with keys, undo, presets, Save "
        "and shot renders. Prints the URL to open (with this run's token); Ctrl-C stops it. INPUT is a composition "
        "file (.json), a picture, an image sequence (name_%04d.png) or a video (a one-layer composition of its "
        "size, rate and length); without INPUT the bundled example picture.");
    studioCmd->add_option("INPUT", studioOptions.input,
                          "A composition file (.json), a picture, an image sequence pattern or a video");
    studioCmd->add_option("--port", studioOptions.port, "The port to listen on (default: a free one)");
    studioCmd->add_flag("--open", studioOptions.open, "Start the desktop's browser on the URL");
#endif

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int status = app.exit(e);
        return status == 0 ? vcli::kExitOk : vcli::kExitBadInput;
    }

    if (!version && app.get_subcommands().empty()) {
        std::string names;
        for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
            names += (names.empty() ? "" : ", ") + sub->get_name();
        std::cerr << "voxtera: a subcommand is required: " << names << " (voxtera --help)\n";
        return vcli::kExitBadInput;
    }

    try {
        if (version) return vcli::runVersion(pluginPath, std::cout);
#ifdef VOXTERA_STUDIO
        if (*studioCmd) {
            studioOptions.pluginPath = pluginPath;
            return studio::runStudio(studioOptions, std::cout);
        }
#endif
        if (*info) return vcli::runInfo(pluginPath, infoJson, std::cout);
        if (*paramsCmd) return vcli::runParams(pluginPath, params, std::cout);
        if (*encodeCmd) return vcli::runEncode(encode, std::cout);
        if (*renderCmd) {
            if (*bg) render.background = background;
            return vcli::runRender(pluginPath, render, std::cout);
        }
        if (farm.farm && *farm.farm) return vcli::runFarmCommand(farm, pluginPath);
    } catch (const vcli::BadInput& e) {
        std::cerr << "voxtera: " << e.what() << "\n";
        return vcli::kExitBadInput;
    } catch (const vshot::ShotInputError& e) {
        std::cerr << "voxtera: " << e.what() << "\n";
        return vcli::kExitBadInput;
    } catch (const vshot::CompositionError& e) {
        std::cerr << "voxtera: " << e.what() << "\n";
        return vcli::kExitBadInput;
    } catch (const vmedia::ReadError& e) {
        std::cerr << "voxtera: " << e.what() << "\n";
        return vcli::kExitBadInput;
    } catch (const vcli::CommandFailed& e) {
        std::cerr << "voxtera: " << e.what() << "\n";
        return vcli::kExitFailure;
    } catch (const std::exception& e) {
        std::cerr << "voxtera: " << e.what() << "\n";
        return vcli::kExitFailure;
    }
    return vcli::kExitBadInput;
}
