/*
 * Writes a shot request back out as command-line arguments, one list element per argument, so a
 * path with spaces stays whole.
 */
#include "shot/shot_request.h"

namespace vshot {

std::vector<std::string> ShotRequest::toArgs() const {
    // Comparing with a default-built request leaves the default values to the header: a `crf` of
    // 18 adds nothing, 20 adds "--crf" and "20".
    const ShotRequest defaults;
    std::vector<std::string> a{composition, "-o", output};
    auto number = [&a](const char* option, int value) {
        a.push_back(option);
        a.push_back(std::to_string(value));
    };
    if (!settings.empty()) a.insert(a.end(), {"--settings", settings});
    for (const std::string& set : sets) a.insert(a.end(), {"--set", set});
    if (fit) a.push_back("--fit");
    if (!frames.empty()) a.insert(a.end(), {"--frames", frames});
    if (downsample != defaults.downsample) number("--downsample", downsample);
    if (jobs != defaults.jobs) number("--jobs", jobs);
    if (skipExisting) a.push_back("--skip-existing");
    if (progress) a.push_back("--progress");
    // A background takes precedence: when both are set, "--premultiplied" is not written.
    if (background) a.insert(a.end(), {"--background", *background});
    else if (premultiplied) a.push_back("--premultiplied");
    if (pngCompression != defaults.pngCompression) number("--png-compression", pngCompression);
    if (crf != defaults.crf) number("--crf", crf);
    if (preset != defaults.preset) a.insert(a.end(), {"--preset", preset});
    if (strict) a.push_back("--strict");
    return a;
}

}  // namespace vshot
