/*
 * Renders a single picture as a one-frame shot. Options meant for several frames or an event
 * stream are refused first, then the look, the --set values and the output path are checked, so
 * bad options fail before any composition is built. The composition itself is built inside
 * shot.make, which the shot calls later and which also fills in the size that the still's report
 * prints.
 */
#include "cli/picture_render.h"

#include <sys/stat.h>

#include <algorithm>
#include <iostream>

#include "cli/fit_hint.h"
#include "cli/params_command.h"
#include "cli/terminal_shot.h"
#include "cli/typed_settings.h"
#include "composition/input_compositions.h"
#include "errors/errors.h"
#include "media/output_folder.h"
#include "media/video_files.h"
#include "shot/shot_command.h"

namespace vcli {

namespace {

// A still's output names one file in a folder that exists: nothing is made for it.
void checkOutputPath(const std::string& path) {
    if (path.empty()) throw verrors::BadInput("no output file given (-o OUT.png)");
    if (path == "-") return;  // standard output
    if (const std::string problem = vmedia::outputFormatProblem(path); !problem.empty()) throw verrors::BadInput(problem);
    if (path.back() == '/') throw verrors::BadInput("output " + path + " is a folder, not a file name");
    // The folder is "." for "a.png", "/" for "/a.png" and "out" for "out/a.png"; without the case
    // for slash 0, a file in the root would get an empty folder name.
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw verrors::BadInput("output folder " + dir + " does not exist");
    // A failing stat is accepted here, since the output need not exist yet; only an existing
    // folder of that name is refused.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw verrors::BadInput("output " + path + " is a folder, not a file name");
    const std::string problem = vmedia::writeProblem(path);
    if (!problem.empty()) throw verrors::BadInput("cannot write into the output folder " + dir + ": " + problem);
    vmedia::removeStaleTemporaries(dir, {slash == std::string::npos ? path : path.substr(slash + 1)});
}

// Rounds up, so a partial last block still gets a pixel: 1921 at factor 2 gives 961. The factor
// must be at least 1.
int downsampledSide(int side, int factor) { return (side + factor - 1) / factor; }

}  // namespace

int renderPicture(vshot::ShotRequest shot, const vshot::PictureLayers& pictures, int eventsFd) {
    if (!shot.frames.empty() || shot.jobs != 1 || shot.skipExisting || eventsFd >= 0)
        throw verrors::BadInput("--frames, --jobs and --skip-existing apply to composition files (.json) and video clips");
    const vshot::Look look = readLookOption(shot.settings);
    const std::vector<SetArgument> sets = parseSetArguments(shot.sets);
    checkOutputPath(shot.output);

    shot.otherInputs = vshot::pictureInputs(pictures);
    shot.typedSettings = typedSettings(look, shot.settings, sets, pictures.driverLayer);
    shot.videoRate = 25;  // a still as a one-frame video at a common rate
    StillOutput still{shot.output, 0, 0};
    // A factor of 0 or less counts as 1, which keeps the division in downsampledSide valid.
    const int ds = std::max(1, shot.downsample);
    // pictures and still are captured by reference, so this may run only while renderPicture is
    // active; ds and hint are copies.
    shot.make = [&pictures, &still, ds, hint = !shot.fit && !look.fit](vmedia::FootageCache& footage) {
        vshot::CompositionModel picture = vshot::pictureComposition(pictures, footage);
        // The shorter side is the limit: a 640 x 360 picture accepts 360, giving 2 x 1, and
        // refuses 361.
        const int largestFactor = std::min(picture.width, picture.height);
        if (ds > largestFactor)
            throw verrors::BadInput("--downsample " + std::to_string(ds) + " leaves no pixel of the " +
                           std::to_string(picture.width) + " x " + std::to_string(picture.height) + " input image " +
                           pictures.picture + "; the largest factor is " + std::to_string(largestFactor));
        still.width = downsampledSide(picture.width, ds);
        still.height = downsampledSide(picture.height, ds);
        if (hint) hintFit(pictures.picture, picture.width, picture.height, std::cerr);
        return picture;
    };
    return renderShotOnTerminal(shot, -1, &still);
}

}  // namespace vcli
