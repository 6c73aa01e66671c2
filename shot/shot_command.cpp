/*
 * Turns a shot request into a checked ShotPlan and renders it, in this process or in worker
 * processes. Both entry points go through planShotLoading, whose steps fill one plan in a fixed
 * order, because the later ones read the output pattern, footage and frame list that the earlier
 * ones stored. Input that cannot be rendered is refused by throwing ShotInputError before the
 * first frame starts. After that, a frame's outcome goes to the ShotTally, and renderShot turns
 * the tally and the interrupt state into its return code.
 */
#include "shot/shot_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <system_error>

#include "composition/composition_error.h"
#include "composition/composition_loader.h"
#include "composition/footage.h"
#include "composition/settings_check.h"
#include "composition/shot_error.h"
#include "media/media_error.h"
#include "media/output_folder.h"
#include "reference/ineffective_settings.h"
#include "session/constant_values.h"
#include "shot/frame_claim.h"
#include "shot/frame_range.h"
#include "shot/frame_worker.h"
#include "shot/interrupt.h"
#include "shot/memory_estimate.h"
#include "shot/session_load.h"
#include "shot/shot_tally.h"
#include "shot/video_assembly.h"
#include "shot/worker_pool.h"

namespace vshot {

namespace {

constexpr int kMaxJobs = 64;

// "-": the one frame's PNG alone on standard output, for a pipe.
constexpr const char* kStandardOutput = "-";

// Follows links and accepts any kind of entry, a folder included. A stat that fails for whatever
// reason reads as absent, not just one for a missing name.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Valid once planOutput has run. The video test comes first because for a video plan.output holds
// the pattern of the hidden frames, not the name the user gave.
bool toStandardOutput(const ShotPlan& plan) {
    return plan.video.empty() && plan.output.before == kStandardOutput && plan.output.digits == 0;
}

// Every file the shot writes that a user named: the video, or each frame.
std::vector<std::string> outputNames(const ShotPlan& plan) {
    // A video's numbered PNGs are left out, since the user did not name them. Standard output
    // gives an empty list, so the comparison with the inputs has nothing to match.
    if (!plan.video.empty()) return {plan.video};
    if (toStandardOutput(plan)) return {};
    std::vector<std::string> names;
    for (int frame : plan.frames) names.push_back(outputName(plan.output, frame));
    return names;
}

// The front end's own names first: they say best what the user gave.
std::vector<ShotInput> shotInputs(const ShotRequest& o, const CompositionModel& file) {
    std::vector<ShotInput> inputs = o.otherInputs;
    // A composition built by o.make has no file of its own, so a blank path is passed in place of
    // o.composition.
    const std::vector<ShotInput> own = compositionInputs(file, o.make ? "" : o.composition);
    inputs.insert(inputs.end(), own.begin(), own.end());
    if (!o.settings.empty()) inputs.push_back(inputFile("the look", o.settings));
    return inputs;
}

// The composition read and checked, and its footage opened through one cache, so
// what the reading opened to check is what renders.
void openComposition(const ShotRequest& o, ShotPlan& plan) {
    const auto cache = std::make_shared<vmedia::FootageCache>();
    try {
        if (o.make) {
            plan.file = o.make(*cache);
        } else {
            CompositionRead read = loadCompositionFile(o.composition, paramCatalog(), cache.get());
            plan.file = std::move(read.composition);
            plan.locations = std::move(read.locations);
        }
        plan.footage = openFootage(plan.file, *cache);
    } catch (const CompositionError& e) {
        // Both error types are rethrown as ShotInputError with their text kept, so callers handle
        // a bad composition and unreadable footage like a bad option.
        throw ShotInputError(e.what());
    } catch (const vmedia::ReadError& e) {
        throw ShotInputError(e.what());
    }
}

// The look, the --set values and the fit, over the composition's own values.
void applyConstants(const ShotRequest& o, ShotPlan& plan) {
    // Needs plan.footage, so it runs after openComposition. The --fit flag is merged in before
    // empty() is asked, and the picture is probed only for a fit; otherwise size stays at its
    // default.
    ConstantValues constants = constantValues(o.settings, o.sets);
    constants.fit = constants.fit || o.fit;
    if (constants.empty()) return;
    vmedia::PictureSize size;
    if (constants.fit) {
        const size_t effect = size_t(plan.file.effectLayer);
        try {
            // at() is used on both lists, so an effectLayer outside them throws std::out_of_range
            // instead of reading past the end. That covers a negative one, which the cast to
            // size_t turns into a huge index.
            size = plan.footage.at(effect)->probe(plan.file.layers.at(effect).footage.firstFrame);
        } catch (const vmedia::ReadError& e) {
            throw ShotInputError(e.what());
        }
    }
    applyConstantValues(plan.file, constants, size);
}

// The options that say how the work runs, before anything is read.
void checkRunOptions(const ShotRequest& o) {
    // The lower bound also protects checkVideoFrameSize, which divides by this factor.
    if (o.downsample < 1)
        throw ShotInputError("--downsample " + std::to_string(o.downsample) + ": the factor must be 1 or more");
    if (o.jobs < 1 || o.jobs > kMaxJobs)
        throw ShotInputError("--jobs " + std::to_string(o.jobs) + ": use 1 to " + std::to_string(kMaxJobs) + " processes");
    if (const std::string refusal = jobsRefusal(o.jobs); !refusal.empty()) throw ShotInputError(refusal);
}

void planPixels(const ShotRequest& o, ShotPlan& plan) {
    if (o.background) {
        const std::optional<vmedia::Rgb> bg = parseColor(*o.background);
        if (!bg) throw ShotInputError("--background " + *o.background + ": expected " + colorForms());
        plan.pixels = vmedia::PixelForm::OverBackground;
        plan.background = *bg;
    } else if (o.premultiplied) {
        plan.pixels = vmedia::PixelForm::Premultiplied;
    }
}

// A video output: its frames go to hidden numbered PNGs beside it first.
void planVideoOutput(const ShotRequest& o, ShotPlan& plan) {
    // Has to be tested while plan.output still holds the user's own name; the last line of this
    // function replaces it with the hidden frames' pattern.
    if (plan.output.digits)
        throw ShotInputError("output " + o.output + ": a video holds every frame in one file; give its name "
                             "without ####");
    if (o.skipExisting)
        throw ShotInputError("--skip-existing resumes numbered frames; a video is written whole (render "
                             "frame_####.png, then `voxtera encode`)");
    plan.videoSettings.crf = o.crf;
    plan.videoSettings.preset = o.preset;
    if (const std::string problem = vmedia::videoSettingsProblem(plan.videoSettings); !problem.empty())
        throw ShotInputError(problem);
    // A non-empty plan.video is what marks the shot as a video for the later steps. From here the
    // user's name lives in plan.video, and outputName gives the paths of the hidden PNGs.
    plan.video = o.output;
    std::string error;
    parseOutputPattern(videoFramesPattern(o.output), plan.output, error);
}

// The empty name is refused first because back() on an empty string is undefined. The video branch
// comes last, as it overwrites the pattern parsed here.
void planOutput(const ShotRequest& o, ShotPlan& plan) {
    if (o.output.empty()) throw ShotInputError("no output given (-o out/frame_####.png or -o shot.mp4)");
    std::string error;
    if (!parseOutputPattern(o.output, plan.output, error)) throw ShotInputError(error);
    if (o.output.back() == '/') throw ShotInputError("output " + o.output + " is a folder, not a file name");
    // "-" has no extension to tell a format by, so a format problem is ignored for that one name.
    if (const std::string problem = vmedia::outputFormatProblem(o.output);
        !problem.empty() && o.output != kStandardOutput)
        throw ShotInputError(problem);
    if (o.pngCompression < 0 || o.pngCompression > vmedia::kMaxPngCompression)
        throw ShotInputError("--png-compression " + std::to_string(o.pngCompression) +
                             ": use 0 (none, fastest) to 9 (smallest files)");
    plan.pngCompression = o.pngCompression;
    if (vmedia::isVideoOutput(o.output)) planVideoOutput(o, plan);
}

// Needs the composition's duration and rate, so it follows openComposition. An empty range means
// the whole composition.
void planFrames(const ShotRequest& o, ShotPlan& plan) {
    const int count = frameCount(plan.file.durationFrames);
    if (o.frames.empty()) {
        plan.frames = allFrames(count);
        return;
    }
    FrameRangeResult range = parseFrameRange(o.frames, count, plan.file.frameRate);
    if (!range.error.empty()) throw ShotInputError(range.error);
    plan.frames = range.frames;
}

// The frames are the composition's size, so an odd one is refused now, not after a render.
void checkVideoFrameSize(const ShotPlan& plan) {
    if (plan.video.empty() || plan.frames.empty()) return;
    // Rounds up, so a partly covered last column or row still counts as a pixel: a width of 1921
    // at a downsample of 2 gives (1921 + 1) / 2 = 961, where plain division would give 960 and
    // hide the odd size.
    const int w = (plan.file.width + plan.downsample - 1) / plan.downsample;
    const int h = (plan.file.height + plan.downsample - 1) / plan.downsample;
    if (const std::string problem = vmedia::videoSizeProblem(plan.video, w, h); !problem.empty())
        throw ShotInputError(problem);
}

// A range with a step keeps its timing: every STEP-th frame at 1/STEP of the rate.
void planVideoRate(const ShotRequest& o, ShotPlan& plan) {
    if (plan.video.empty()) return;
    // The gap between the first two frames stands for the whole range: frames 0, 4, 8 at a rate of
    // 24 give a step of 4 and a video rate of 6. A single frame counts as step 1, and the max
    // keeps the divisor positive.
    const int step = plan.frames.size() > 1 ? plan.frames[1] - plan.frames[0] : 1;
    plan.videoRate = (o.videoRate > 0 ? o.videoRate : plan.file.frameRate) / std::max(1, step);
}

// One output file takes one frame.
void checkOutputTakesFrames(const ShotRequest& o, const ShotPlan& plan) {
    // Standard output has no digits either, so it is tested before the general case to get its own
    // message.
    if (toStandardOutput(plan) && plan.frames.size() > 1)
        throw ShotInputError("output - is standard output, which takes one PNG, and " +
                             std::to_string(plan.frames.size()) + " frames are to be rendered");
    if (plan.output.digits == 0 && plan.frames.size() > 1)
        throw ShotInputError("output " + o.output + " has no #### or %04d for the frame number, and " +
                             std::to_string(plan.frames.size()) + " frames are to be rendered");
}

// Every frame's footage there, and the downsample leaving a pixel of the smallest.
void checkFootage(const ShotRequest& o, const ShotPlan& plan) {
    EffectPicture smallest;
    try {
        smallest = checkFootageFrames(plan.file, plan.locations, plan.footage, plan.frames);
    } catch (const CompositionError& e) {
        throw ShotInputError(e.what());
    }
    // The shorter side is the limit: a 640 x 360 picture allows factors up to 360, which still
    // leaves one row.
    const int largestFactor = std::min(smallest.width, smallest.height);
    if (o.downsample > largestFactor)
        throw ShotInputError("--downsample " + std::to_string(o.downsample) + " leaves no pixel of the effect layer's " +
                             std::to_string(smallest.width) + " x " + std::to_string(smallest.height) + " " +
                             smallest.name + "; the largest factor is " + std::to_string(largestFactor));
}

// What would stop the shot once the frames are known: an output over an input,
// missing footage, too little memory, no plug-in.
void checkShot(const ShotRequest& o, const ShotPlan& plan) {
    checkOutputTakesFrames(o, plan);
    if (const std::string clash = outputOverInput(outputNames(plan), shotInputs(o, plan.file)); !clash.empty())
        throw ShotInputError(clash);
    checkFootage(o, plan);
    // There are never more processes than frames: --jobs 8 with 3 frames is judged as 3, and an
    // empty list as 1. Frames that --skip-existing drops later are still counted here, so fewer
    // processes may run than were allowed for.
    const int jobs = std::max(1, std::min<int>(o.jobs, int(plan.frames.size())));
    if (const std::string refusal = memoryRefusal(shotSizesOf(plan.file, plan.footage, plan.downsample), jobs, memoryRoom());
        !refusal.empty())
        throw ShotInputError(refusal);
    // This shows only that something is at the path. Whether it loads comes out in renderShot,
    // when it asks for the session.
    if (!exists(o.pluginPath))
        throw ShotInputError("plug-in not found: " + o.pluginPath + " (build the voxtera_plugin target, or give --plugin PATH)");
}

// Values that would do nothing are told, and refused under --strict.
void warnOfIneffective(const ShotRequest& o, const ShotPlan& plan, const WarningSink& warn) {
    // The sink may be empty, so it is tested before use. The strict refusal comes after the loop,
    // so the user has been told of all the settings concerned, not just the first.
    const std::vector<std::string> doNothing =
        ineffectiveSettingsOf(plan.file, &plan.locations, o.typedSettings ? &*o.typedSettings : nullptr);
    if (warn)
        for (const std::string& line : doNothing) warn(line);
    if (o.strict && !doNothing.empty()) throw ShotInputError(vref::kStrictRefusal);
}

// A bad option is refused before the load starts or a file is read. The constants go in after
// checkShot, which therefore sees the composition's own values, and before warnOfIneffective,
// which must judge the values that will render. A null loading means no load is started here.
ShotPlan planShotLoading(const ShotRequest& o, const WarningSink& warn, SessionLoad* loading) {
    checkRunOptions(o);
    ShotPlan plan;
    plan.pluginPath = o.pluginPath;
    plan.downsample = o.downsample;
    planPixels(o, plan);
    planOutput(o, plan);
    if (loading) loading->start();  // while the footage is read
    openComposition(o, plan);
    planFrames(o, plan);
    checkVideoFrameSize(plan);
    planVideoRate(o, plan);
    checkShot(o, plan);
    applyConstants(o, plan);
    warnOfIneffective(o, plan, warn);
    return plan;
}

}  // namespace

ShotPlan planShot(const ShotRequest& o, const WarningSink& warn) { return planShotLoading(o, warn, nullptr); }

namespace {

// The set makes each folder once, however many frames go there. A bare file name has an empty
// parent, the current folder, and is passed over. A folder that already exists is no error for
// create_directories.
void makeOutputFolders(const ShotPlan& plan) {
    std::set<std::filesystem::path> folders;
    for (int frame : plan.frames)
        folders.insert(std::filesystem::path(outputName(plan.output, frame)).parent_path());
    for (const std::filesystem::path& folder : folders) {
        if (folder.empty()) continue;
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) throw ShotInputError("cannot make the output folder " + folder.string() + ": " + ec.message());
    }
}

// Each folder once, before the first frame: one that takes no file is refused,
// and temporaries that killed runs left of this shot's frames are removed.
void prepareOutputFolders(const ShotPlan& plan, ShotEvents& events) {
    std::map<std::string, std::set<std::string>> namesByFolder;
    if (toStandardOutput(plan)) return;
    for (int frame : plan.frames) {
        const std::filesystem::path path(outputName(plan.output, frame));
        // A frame another process holds is being written, maybe from another
        // machine, whose process ids say nothing here.
        if (plan.claimFrames && FrameClaim::heldElsewhere(path.string())) continue;
        // A folder enters the map together with a name, so names.begin() below is valid; one whose
        // frames are all held elsewhere is not probed or cleared at all.
        namesByFolder[path.parent_path().string()].insert(path.filename().string());
    }
    for (const auto& [folder, names] : namesByFolder) {
        const std::string shown = folder.empty() ? "." : folder;
        const std::string problem = vmedia::writeProblem((std::filesystem::path(shown) / *names.begin()).string());
        if (!problem.empty()) throw ShotInputError("cannot write into the output folder " + shown + ": " + problem);
        const size_t removed = vmedia::removeStaleTemporaries(shown, names);
        if (removed > 0)
            events.notice("removed " + std::to_string(removed) + " temporary files that ended runs left in " + shown);
    }
}

// The video is written only when every frame is in and encoded.
int finishVideo(VideoAssembly& video, const ShotPlan& plan, bool interrupted, const ShotTally& tally,
                ShotEvents& events) {
    // The interrupt is looked at first, so an interrupted shot reports that even if frames failed
    // too. video.finish() is not called after a failed frame, and a problem it returns gives the
    // same code as one.
    if (interrupted) {
        events.notice(plan.video + " not written");
        return kShotInterrupted;
    }
    const std::string problem = tally.failures().empty() ? video.finish() : "a frame failed";
    if (!problem.empty()) {
        events.notice(plan.video + " not written: " + problem);
        return kShotFrameFailed;
    }
    events.videoWritten(plan.video, video.encoded());
    return kShotDone;
}

}  // namespace

int renderShot(const ShotRequest& options, ShotEvents& events) {
    // A shot in this process loads its plug-in once, while its footage is read.
    std::unique_ptr<SessionLoad> loading;
    // With more jobs no load is prepared here, and loading stays null.
    if (options.jobs <= 1) loading = std::make_unique<SessionLoad>(options.pluginPath);
    ShotPlan plan =
        planShotLoading(options, [&events](const std::string& line) { events.warning(line); }, loading.get());
    // One that cannot be loaded refuses the shot before anything is made, as a missing one does.
    if (loading) loading->session();
    // Must be set before prepareOutputFolders, which reads it to leave out frames that another
    // process holds.
    plan.claimFrames = options.skipExisting;
    makeOutputFolders(plan);
    prepareOutputFolders(plan, events);

    if (options.skipExisting) {
        std::vector<int> todo;
        for (int frame : plan.frames) {
            const std::string path = outputName(plan.output, frame);
            if (!exists(path)) todo.push_back(frame);
            else if (plan.claimFrames) FrameClaim::removeUnheld(path);
        }
        // Taken before plan.frames is replaced: 100 planned frames with 60 left to do report 40
        // skipped. The steps below, the tally's total included, see just the remaining ones.
        const size_t skipped = plan.frames.size() - todo.size();
        if (skipped > 0) events.notice(std::to_string(skipped) + " frames exist already and are skipped");
        plan.frames = todo;
    }
    // Nothing left to do is success. Returning here also means the job count below is taken from
    // at least one frame.
    if (plan.frames.empty()) return kShotDone;

    std::unique_ptr<VideoAssembly> video;
    if (!plan.video.empty()) video = std::make_unique<VideoAssembly>(plan);

    InterruptGuard guard;
    // Declared after video, so it is destroyed first; the callbacks it is given hold a reference
    // to video.
    ShotTally report(int(plan.frames.size()), events);
    if (video)
        report.collectFrames([&video](int frame, const std::string& path) { video->take(frame, path); },
                             [&video, &plan] { return std::to_string(video->encoded()) + " encoded into " + plan.video; });
    // Counted again because skipping may have shortened the list. One remaining frame is rendered
    // in this process even under a higher --jobs, and loading.get() is then null.
    const int jobs = std::min<int>(options.jobs, int(plan.frames.size()));
    if (jobs <= 1) {
        size_t next = 0;
        renderFrames(plan,
                     [&](int& frame) {
                         // Asked before a frame is handed out, so a stop takes effect between
                         // frames. Returning false ends the supply.
                         if (next >= plan.frames.size() || report.stopping()) return false;
                         frame = plan.frames[next++];
                         return true;
                     },
                     report, loading.get());
    } else {
        renderInWorkers(plan, jobs, report);
    }

    // Read once, so that the tally and the return code agree even if a signal arrives in between.
    const bool interrupted = interruptSignal() != 0;
    // Frames without a result count as missed only when the run was not cut short; after an
    // interrupt or a stop they were simply not reached. This comes before report.finish and
    // finishVideo, so that a missed frame is known to both.
    if (!interrupted && !report.stopping())
        for (int frame : plan.frames)
            if (!report.finished(frame)) report.missed(frame);
    report.finish(interrupted);
    if (video) return finishVideo(*video, plan, interrupted, report, events);
    if (interrupted) return kShotInterrupted;
    return report.failures().empty() ? kShotDone : kShotFrameFailed;
}

}  // namespace vshot
