/*
 * Declares a shot's command-line options once for two commands and binds them straight to the
 * members of a ShotRequest. Each option has a pair of help texts, and addShotOptions picks one by
 * the command it is called for. Options that only a local render decides are added at the end, for
 * render alone. Nothing is copied after parsing: CLI11 writes into the caller's shot.
 */
#include "cli/shot_options.h"

#include "cli/subcommand.h"

namespace vcli {

namespace {

// The constants below fill this by position, render's text first, so swapping the members or the
// strings would show each command the other's help.
struct Help {
    const char* render;
    const char* farmSubmit;
};

const Help kInput{"The picture the effect is applied to (PNG, or any format stb_image reads), a composition file "
                  "(.json), or a video clip (each frame its own layer)",
                  "The composition file (.json)"};
const Help kOutput{"The file to write; its extension chooses the format: .png (- for standard output), .mp4, .mov "
                   "or .webm (every frame of a composition or clip in one video)",
                   "The frames to write, #### or %04d for the frame number; a .mp4, .mov or .webm video is encoded "
                   "from them by the finishing job (voxtera encode)"};
// kSetHelp is defined in another file and its pointer is read while this constant is initialised
// at program start. It therefore has to be initialised from a constant itself, such as a string
// literal, because the order of dynamic initialisation between files is not fixed.
const Help kSet{kSetHelp,
                "A control's value for the whole shot, over the composition's own, as `render` takes it; repeatable"};
const Help kDownsample{"Render at 1/N of the full resolution, as a host's preview does",
                       "Render at 1/N of the full resolution"};
const Help kPremultiplied{
    "Write the output world's premultiplied bytes as they are (default: straight alpha, un-premultiplied)",
    "Write premultiplied bytes, as `render` does"};
// The colour forms listed here are only described, not checked: addShotOptions hands the text on
// as typed.
const Help kBackground{"Flatten the frame over an opaque colour (black, white, grey, ..., #rrggbb, or r,g,b); shows "
                       "the additive \"Add\" look, whose colour can exceed its alpha, as it looks over that colour",
                       "Flatten over an opaque colour, as `render` does"};
const Help kStrict{"Refuse settings that would have no effect (a --set or a composition's effect value for a control "
                   "hidden under the chosen Object Type and Blending Mode, the layer driver on without a driver "
                   "layer, a driver layer with the driver off) with exit status 2 before anything renders; without "
                   "it each is one warning line on stderr",
                   "Refuse effect values that would do nothing (exit status 2) instead of warning, at submission and "
                   "in every task"};
const Help kFrames{"Composition files: the frames to render, A, A-B or A-BxSTEP (every STEP-th), counted from 0; A "
                   "and B may be times in seconds (2s-4.5s: the frames holding them); default: all",
                   "The frames to render, A, A-B or A-BxSTEP; default: all"};
const Help kSettings{"A look (presets/*.json, or `voxtera params --export`): control values by settings field name "
                     "applied before the --set values; \"fit\": true in it acts as --fit",
                     "A look applied over the composition's values before --set, as `render` takes it"};
const Help kFit{"Frame the layer: anchor at its centre, the effect's own camera and point of interest straight in "
                "front at the distance where the untransformed layer fills the frame at the view angle; values the "
                "look or --set give for these controls win",
                "Frame the effect layer, as `render --fit` does"};
const Help kPngCompression{"PNG outputs: 0 (none, fastest) to 9 (smallest files, slowest)",
                           "PNG compression of the frames, 0 (none) to 9 (smallest), as `render` takes it"};
const Help kCrf{"Video outputs: constant quality of H.264 and VP9, 0 (best) to 51",
                "Video outputs: constant quality of H.264 and VP9, 0 (best) to 51, for the finishing job's encode"};
const Help kPreset{"Video outputs: libx264's speed preset (ultrafast ... veryslow)",
                   "Video outputs: libx264's speed preset (ultrafast ... veryslow), for the finishing job's encode"};

// Only a local render decides these; a farm task takes them from its chunk and its CPUs.
void addLocalRenderOptions(CLI::App& c, vshot::ShotRequest& shot) {
    // For farm submit these three members keep the values the shot already had, since no option is
    // bound to them.
    c.add_flag("--progress", shot.progress,
               "Show the plug-in's progress on stderr (always shown when stderr is a terminal)");
    // capture_default_str copies the value shot.jobs holds at this moment into the help, so
    // defaults have to be in place before the options are declared.
    c.add_option("--jobs", shot.jobs,
                 "Composition files: render in N worker processes, each loading the plug-in (it renders one frame "
                 "per process at a time; each draws with cores / N llvmpipe threads unless LP_NUM_THREADS is set)")
        ->capture_default_str();
    c.add_flag("--skip-existing", shot.skipExisting,
               "Composition files: leave frames whose output file exists (resumes an interrupted shot); processes "
               "sharing the folder claim each frame first (a lock on .NAME.claim), so each renders once");
}

}  // namespace

void addShotOptions(CLI::App& c, vshot::ShotRequest& shot, ShotCommand which) {
    const bool render = which == ShotCommand::Render;
    // Captures only the flag and returns the pointer for the chosen command.
    const auto help = [render](const Help& h) { return render ? h.render : h.farmSubmit; };
    // A name without dashes makes this a positional argument. Both commands store it in
    // shot.composition, even when it names a picture or a clip.
    c.add_option(render ? "INPUT" : "COMP", shot.composition, help(kInput))->required();
    c.add_option("-o,--output", shot.output, help(kOutput))->required();
    CLI::Option* set = c.add_option("--set", shot.sets, help(kSet))->type_name("KEY=VALUE");
    // An option bound to a vector would otherwise go on taking the words after it. With this off,
    // each --set takes one value, so in "--set twistX=160 photo.png -o out.png" the picture is
    // still read as INPUT. Repeating --set adds further values to the vector.
    if (render) set->allow_extra_args(false);
    c.add_option("--downsample", shot.downsample, help(kDownsample))->capture_default_str();
    // The pointer is kept so that --background can name this flag as its opposite.
    CLI::Option* premultiplied = c.add_flag("--premultiplied", shot.premultiplied, help(kPremultiplied));
    // The callback assigns the colour during parsing and holds shot by reference. The exclusion
    // works both ways: CLI11 rejects a command line with both options, as one asks for the
    // premultiplied bytes unchanged and the other flattens them over an opaque colour.
    c.add_option_function<std::string>(
         "--background", [&shot](const std::string& colour) { shot.background = colour; }, help(kBackground))
        ->excludes(premultiplied);
    c.add_flag("--strict", shot.strict, help(kStrict));
    c.add_option("--frames", shot.frames, help(kFrames));
    c.add_option("--settings", shot.settings, help(kSettings));
    c.add_flag("--fit", shot.fit, help(kFit));
    // No range is checked while parsing; the limits in the help for this option and for --crf are
    // text only.
    c.add_option("--png-compression", shot.pngCompression, help(kPngCompression))->capture_default_str();
    c.add_option("--crf", shot.crf, help(kCrf))->capture_default_str();
    c.add_option("--preset", shot.preset, help(kPreset))->capture_default_str();
    // These come last, so they also follow the shared options in render's help.
    if (render) addLocalRenderOptions(c, shot);
}

}  // namespace vcli
