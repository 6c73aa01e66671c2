// What file names ask for, the same on every build.
#include <algorithm>
#include <iterator>

#include "media/file_extension.h"
#include "media/video_files.h"

namespace vmedia {

bool looksLikeVideo(const std::string& path) {
    static const char* const kVideo[] = {".mp4", ".mov", ".m4v", ".mkv", ".webm", ".avi", ".mxf", ".mpg",
                                         ".mpeg", ".ts", ".m2ts", ".mts", ".flv", ".wmv", ".ogv", ".3gp"};
    // The entries are lower case with their dot, so the comparison relies on lowerExtension()
    // giving the same form.
    const std::string ext = lowerExtension(path);
    return std::any_of(std::begin(kVideo), std::end(kVideo), [&](const char* v) { return ext == v; });
}

bool isVideoOutput(const std::string& path) {
    const std::string ext = lowerExtension(path);
    return ext == ".mp4" || ext == ".mov" || ext == ".webm";
}

std::string writableFormats() { return videoBuilt() ? ".png, .mp4, .mov, .webm" : ".png"; }

std::string outputFormatProblem(const std::string& path) {
    const std::string ext = lowerExtension(path);
    // Order matters: "a.mp4" without video support fails this test and gets the missing-support
    // reason next, while "a.avi" falls through to the list of writable formats.
    if (ext == ".png" || (isVideoOutput(path) && videoBuilt())) return "";
    if (isVideoOutput(path)) return "output " + path + ": " + noVideoReason();
    return "output " + path + ": this build writes " + writableFormats() + " files" +
           (ext.empty() ? " (the name has no extension)" : ", not " + ext);
}

std::string videoSizeProblem(const std::string& path, int width, int height) {
    const std::string ext = lowerExtension(path);
    // Only the two formats with halved colour are checked: 640 x 361 as .mp4 is refused because
    // 361 % 2 is 1, while .mov and other extensions pass at any size.
    if ((ext != ".mp4" && ext != ".webm") || (width % 2 == 0 && height % 2 == 0)) return "";
    return "output " + path + ": " + ext + " needs an even width and height, and the frames are " +
           std::to_string(width) + " x " + std::to_string(height) + " (.mov takes any size)";
}

}  // namespace vmedia
