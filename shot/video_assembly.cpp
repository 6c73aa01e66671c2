#include "shot/video_assembly.h"

#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <system_error>

#include "media/image_io.h"
#include "media/output_folder.h"
#include "shot/shot_error.h"

namespace vshot {

std::string videoFramesPattern(const std::string& video) {
    const std::filesystem::path path(video);
    const std::filesystem::path folder =
        path.parent_path() / ("." + path.filename().string() + ".frames-" + std::to_string(long(::getpid())));
    return (folder / "f_########.png").string();
}

namespace {

// What runs of the same video that were killed left beside it: the video's
// temporary and the folders of their frames, wherever their process has ended.
void removeStaleParts(const std::string& video) {
    const std::filesystem::path path(video);
    const std::string folder = path.parent_path().empty() ? "." : path.parent_path().string();
    vmedia::removeStaleTemporaries(folder, {path.filename().string()});
    const std::string prefix = "." + path.filename().string() + ".frames-";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const long pid = std::atol(name.c_str() + prefix.size());
        if (pid <= 0 || !vmedia::processRuns(pid)) {
            std::error_code ignored;
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }
}

}  // namespace

VideoAssembly::VideoAssembly(const ShotPlan& plan)
    : plan_(plan),
      folder_(std::filesystem::path(outputName(plan.output, 0)).parent_path().string()),
      order_(plan.frames.size(), [this](long long, std::string&& path) { encode(path); }) {
    for (size_t i = 0; i < plan.frames.size(); ++i) positions_[plan.frames[i]] = (long long)i;
    removeStaleParts(plan.video);
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) throw ShotInputError("cannot make the folder " + folder_ + " for the frames of " + plan.video + ": " + ec.message());
}

VideoAssembly::~VideoAssembly() {
    output_.reset();  // an unfinished video removes itself
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

void VideoAssembly::take(int frame, const std::string& path) {
    if (!problem_.empty()) {
        ::unlink(path.c_str());
        return;
    }
    try {
        order_.put(positions_.at(frame), path);
    } catch (const std::exception& e) {
        problem_ = e.what();
    }
}

void VideoAssembly::encode(const std::string& path) {
    const vmedia::RgbaImage frame = vmedia::loadImage(path);
    ::unlink(path.c_str());
    if (!output_)
        output_ = vmedia::openVideoOutput(plan_.video, frame.width, frame.height, plan_.videoRate, plan_.videoSettings);
    output_->write(frame);
}

long long VideoAssembly::encoded() const { return output_ ? output_->framesWritten() : 0; }

std::string VideoAssembly::finish() {
    if (!problem_.empty()) return problem_;
    if (order_.next() != (long long)plan_.frames.size() || !output_)
        return "only " + std::to_string(order_.next()) + " of " + std::to_string(plan_.frames.size()) +
               " frames were rendered";
    try {
        output_->finish();
    } catch (const std::exception& e) {
        problem_ = e.what();
    }
    return problem_;
}

}  // namespace vshot
