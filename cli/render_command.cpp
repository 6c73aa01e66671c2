#include "cli/render_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#if !defined(_WIN32)
#include <future>
#include <system_error>
#endif

#include "cli/cli_error.h"
#include "cli/clip_render.h"
#include "cli/fit_hint.h"
#include "cli/ineffective_settings.h"
#include "cli/look_values.h"
#include "cli/params_command.h"
#include "cli/render_hook.h"
#include "cli/subcommand.h"
#include "composition/color_parse.h"
#include "composition/input_clash.h"
#include "composition/shot_error.h"
#include "media/frame_sink.h"
#include "media/image_io.h"
#include "media/output_folder.h"
#include "media/video_files.h"
#include "session/frame_render.h"
#include "session/plugin_session.h"
#include "shot/interrupt.h"

namespace vcli {
namespace {

vhost::ImagePtr loadLayer(const std::string& path, const char* role) {
    vmedia::RgbaImage straight = vmedia::loadImage(path);
    if (straight.width > vhost::kMaxLayerSide || straight.height > vhost::kMaxLayerSide)
        throw BadInput(std::string(role) + " " + path + " is " + std::to_string(straight.width) + " x " +
                       std::to_string(straight.height) + " pixels; the host takes layers up to " +
                       std::to_string(vhost::kMaxLayerSide) + " pixels a side");
    return std::make_shared<const vhost::Image>(vmedia::premultiply(straight));
}

// The plug-in and its libraries (Mesa, LLVM) load on a thread of their own
// while the pictures are read: neither needs the other. The pictures' errors
// still come first, as when one followed the other. The Windows build's
// runtime has no std::async: there the plug-in loads when it is asked for.
class SessionLoad {
public:
    explicit SessionLoad(const std::string& pluginPath) : pluginPath_(pluginPath) {
#if !defined(_WIN32)
        try {
            loading_ = std::async(std::launch::async, [path = pluginPath_] { return setUpSession(path); });
        } catch (const std::system_error&) {
            // no thread to spare: loaded when asked for
        }
#endif
    }
    std::unique_ptr<vshot::PluginSession> get() {
#if !defined(_WIN32)
        if (loading_.valid()) return loading_.get();
#endif
        return setUpSession(pluginPath_);
    }

private:
    static std::unique_ptr<vshot::PluginSession> setUpSession(const std::string& path) {
        auto session = std::make_unique<vshot::PluginSession>(path);
        session->setUpParameters();
        return session;
    }
    std::string pluginPath_;
#if !defined(_WIN32)
    std::future<std::unique_ptr<vshot::PluginSession>> loading_;
#endif
};

void checkOutputPath(const std::string& path) {
    if (path.empty()) throw BadInput("no output file given (-o OUT.png)");
    if (path == "-") return;  // standard output
    if (const std::string problem = vmedia::outputFormatProblem(path); !problem.empty()) throw BadInput(problem);
    if (path.back() == '/') throw BadInput("output " + path + " is a folder, not a file name");
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw BadInput("output folder " + dir + " does not exist");
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw BadInput("output " + path + " is a folder, not a file name");
    const std::string problem = vmedia::writeProblem(path);
    if (!problem.empty()) throw BadInput("cannot write into the output folder " + dir + ": " + problem);
    vmedia::removeStaleTemporaries(dir, {slash == std::string::npos ? path : path.substr(slash + 1)});
}

vmedia::PixelForm pixelFormOf(const RenderOptions& options, const std::optional<vshot::Rgb>& bg) {
    if (bg) return vmedia::PixelForm::OverBackground;
    return options.premultiplied ? vmedia::PixelForm::Premultiplied : vmedia::PixelForm::Straight;
}

std::vector<vshot::ShotInput> pictureInputs(const RenderOptions& o) {
    std::vector<vshot::ShotInput> inputs{vshot::inputFile("the input image", o.input)};
    if (!o.sourceLayer.empty()) inputs.push_back(vshot::inputFile("the source layer", o.sourceLayer));
    if (!o.driverLayer.empty()) inputs.push_back(vshot::inputFile("the driver layer", o.driverLayer));
    if (!o.settings.empty()) inputs.push_back(vshot::inputFile("the look", o.settings));
    return inputs;
}

}  // namespace

int runRender(const std::string& pluginPath, const RenderOptions& options, std::ostream& out) {
    if (options.pngCompression < 0 || options.pngCompression > vmedia::kMaxPngCompression)
        throw BadInput("--png-compression " + std::to_string(options.pngCompression) +
                       ": use 0 (none, fastest) to 9 (smallest files)");
    if (isCompositionFile(options.input)) return renderComposition(pluginPath, options);
    if (vmedia::looksLikeVideo(options.input)) return renderClip(pluginPath, options);
    if (!options.frames.empty() || options.jobs != 1 || options.skipExisting || options.eventsFd >= 0)
        throw BadInput("--frames, --jobs and --skip-existing apply to composition files (.json) and video clips");
    // Everything the user typed is checked before the plug-in sees anything.
    if (options.downsample < 1)
        throw BadInput("--downsample " + std::to_string(options.downsample) + ": the factor must be 1 or more");
    std::optional<vshot::Rgb> background;
    if (options.background) {
        background = vshot::parseColor(*options.background);
        if (!background) throw BadInput("--background " + *options.background + ": expected " + vshot::colorForms());
    }
    const vshot::Look look = readLookOption(options.settings);
    const std::vector<SetArgument> args = parseSetArguments(options.sets);
    checkOutputPath(options.output);
    if (options.output != "-")
        if (const std::string clash = vshot::outputOverInput({options.output}, pictureInputs(options)); !clash.empty())
            throw BadInput(clash);
    const bool video = options.output != "-" && vmedia::isVideoOutput(options.output);
    vmedia::VideoSettings videoSettings{options.crf, options.preset};
    if (video)
        if (const std::string problem = vmedia::videoSettingsProblem(videoSettings); !problem.empty())
            throw BadInput(problem);

    SessionLoad sessionLoad(pluginPath);
    vshot::FrameLayers layers;
    layers.input = loadLayer(options.input, "input image");
    const int largestFactor = std::min(layers.input->width, layers.input->height);
    if (options.downsample > largestFactor)
        throw BadInput("--downsample " + std::to_string(options.downsample) + " leaves no pixel of the " +
                       std::to_string(layers.input->width) + " x " + std::to_string(layers.input->height) +
                       " input image " + options.input + "; the largest factor is " + std::to_string(largestFactor));
    if (!options.sourceLayer.empty()) layers.source = loadLayer(options.sourceLayer, "source layer");
    if (!options.driverLayer.empty()) layers.driver = loadLayer(options.driverLayer, "driver layer");
    if (video) {
        const int ds = options.downsample;
        const std::string problem = vmedia::videoSizeProblem(options.output, (layers.input->width + ds - 1) / ds,
                                                             (layers.input->height + ds - 1) / ds);
        if (!problem.empty()) throw BadInput(problem);
    }

    const std::unique_ptr<vshot::PluginSession> loaded = sessionLoad.get();
    vshot::PluginSession& session = *loaded;
    vshot::setUpComposition(session.host(), layers);
    std::vector<SetValue> values = lookAndSetValues(look, args);
    if (options.fit || look.fit) values = vshot::withLayerFraming(values, layers.input->width, layers.input->height);
    else hintFit(options.input, layers.input->width, layers.input->height, std::cerr);
    vshot::applyAndNotify(session, values);
    std::vector<vref::GivenSetting> given = givenByLook(look, options.settings);
    for (const vref::GivenSetting& g : givenBySets(args)) given.push_back(g);
    reportIneffectiveSettings(ineffectivePictureSettings(session.host(), given, options.driverLayer), options.strict,
                              std::cerr);

    // Ctrl-C ends the frame through the plug-in's own abort path: the progress
    // callback answers with the interrupt code, and no file is written.
    vshot::InterruptGuard interruptGuard;
    vhost::Image frame;
    try {
        std::unique_ptr<vshot::ProgressDisplay> progress;
        if (options.progress || ::isatty(STDERR_FILENO)) progress = std::make_unique<vshot::ProgressDisplay>(session.host());
        const auto shown = session.host().onProgress;
        session.host().onProgress = [shown](A_long current, A_long total) -> PF_Err {
            if (vshot::interruptSignal()) return PF_Interrupt_CANCEL;
            return shown ? shown(current, total) : PF_Err_NONE;
        };
        frame = vshot::renderOneFrame(session.host(), 0, options.downsample);
    } catch (const vshot::ShotError&) {
        if (!vshot::interruptSignal()) throw;
    }
    if (vshot::interruptSignal()) {
        std::cerr << "voxtera: interrupted; " << options.output << " not written\n";
        return kExitInterrupted;
    }
    const vmedia::RgbaImage pixels =
        vmedia::filePixels(frame, pixelFormOf(options, background), background.value_or(vshot::Rgb{}));
    // A still as a one-frame video at a common rate, where the output is one.
    std::unique_ptr<vmedia::FrameSink> sink =
        vmedia::openFrameSink(options.output, pixels.width, pixels.height, {options.pngCompression, videoSettings, 25});
    sink->write(pixels);
    sink->finish();
    if (options.output == "-") return kExitOk;  // the PNG alone on standard output
    out << "wrote " << options.output << " (" << frame.width << " x " << frame.height << ")\n";
    return kExitOk;
}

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
        "OUT's extension chooses the format: .png, - (a still's PNG on standard output), or a video (.mp4 H.264, "
        ".mov ProRes 4444 with alpha, .webm VP9 with alpha) holding every frame, written only when every frame "
        "rendered (a failed frame: exit 1 and no video).");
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
                return runRender(context.pluginPath, *render, std::cout);
            }};
}

}  // namespace vcli
