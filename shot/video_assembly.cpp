#include "shot/video_assembly.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "composition/shot_error.h"
#include "media/atomic_file.h"
#include "media/image_io.h"
#include "media/media_error.h"
#include "media/output_folder.h"
#include "media/sequence_pattern.h"
#include "shot/handed_frame.h"
#include "shot/interrupt.h"

namespace vshot {

namespace {

std::string sizeText(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

}  // namespace

// What the frames read ahead may hold between them: each has its decoded
// picture and the PNG's rows while it reads, and its converted picture (up to
// 8 bytes a pixel for ProRes with alpha) until encoded.
constexpr double kAheadBytes = 256.0 * 1024 * 1024;
constexpr double kBytesAheadPerPixel = 16;

FrameFileEncoder::FrameFileEncoder(std::string video, double rate, vmedia::VideoSettings settings)
    : video_(std::move(video)), rate_(rate), settings_(std::move(settings)) {}

FrameFileEncoder::~FrameFileEncoder() { abandon(); }

void FrameFileEncoder::abandon() {
    jobs_.reset();  // its running jobs convert into the output's pictures
    ahead_.clear();
    free_.clear();
    output_.reset();
}

void FrameFileEncoder::open(const std::string& path, const vmedia::RgbaImage& first) {
    if (const std::string problem = vmedia::videoSizeProblem(video_, first.width, first.height); !problem.empty())
        throw ShotInputError(problem + " (" + path + ")");
    output_ = vmedia::openVideoOutput(video_, first.width, first.height, rate_, settings_);
    width_ = first.width;
    height_ = first.height;
    // One frame being encoded, one ready for it, and one on each thread.
    const double fits = kAheadBytes / (kBytesAheadPerPixel * double(width_) * double(height_));
    const int threads = std::max(1, std::min(OrderedJobs::threadsBesideEncoder(), int(fits) - 1));
    most_ = size_t(threads) + 2;
    jobs_ = std::make_unique<OrderedJobs>(threads);
}

// On a job's thread: reads only what is set before the first job is given.
void FrameFileEncoder::convert(Slot& slot) const {
    vmedia::RgbaImage& frame = slot.frame;
    readFrameFile(slot.path, frame);
    if (slot.remove) ::unlink(slot.path.c_str());
    if (frame.width != width_ || frame.height != height_)
        throw ShotInputError(slot.path + " is " + sizeText(frame.width, frame.height) + ", the frames before it " +
                             sizeText(width_, height_) + "; " + video_ + " not written");
    output_->convert(frame, slot.picture);
}

std::unique_ptr<FrameFileEncoder::Slot> FrameFileEncoder::freeSlot() {
    if (free_.empty()) return std::make_unique<Slot>();
    std::unique_ptr<Slot> slot = std::move(free_.back());
    free_.pop_back();
    return slot;
}

void FrameFileEncoder::encodeOldest() {
    std::unique_ptr<Slot> slot = std::move(ahead_.front());
    ahead_.pop_front();
    try {
        jobs_->takeOldest();
        output_->write(*slot->picture);
    } catch (...) {
        failed_ = true;
        throw;
    }
    free_.push_back(std::move(slot));
}

void FrameFileEncoder::add(const std::string& path, bool removeOnceRead) {
    if (failed_) throw std::logic_error("a frame given to " + video_ + " after one failed");
    std::unique_ptr<Slot> slot = freeSlot();
    slot->path = path;
    slot->remove = removeOnceRead;
    if (!output_) {
        vmedia::RgbaImage& first = slot->frame;
        readFrameFile(path, first);
        if (removeOnceRead) ::unlink(path.c_str());
        open(path, first);
        output_->convert(first, slot->picture);
        output_->write(*slot->picture);
        free_.push_back(std::move(slot));
        return;
    }
    while (!ahead_.empty() && (ahead_.size() >= most_ || jobs_->oldestDone())) encodeOldest();
    Slot& given = *slot;
    ahead_.push_back(std::move(slot));
    jobs_->give([this, &given] { convert(given); });
}

void FrameFileEncoder::complete() {
    while (!ahead_.empty()) encodeOldest();
    if (output_) output_->complete();
}

void FrameFileEncoder::finish() {
    complete();
    if (output_) output_->finish();
}

namespace {

// The frame numbers of the files the pattern names, sorted.
std::vector<long long> framesPresent(const vmedia::SequencePattern& p) {
    namespace fs = std::filesystem;
    // The number's place stands in for a name, so "out/" splits as "out" and "".
    const fs::path first(p.before + "0");
    const fs::path folder = first.parent_path();
    std::string prefix = first.filename().string();
    prefix.pop_back();
    std::vector<long long> numbers;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder.empty() ? fs::path(".") : folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() <= prefix.size() + p.after.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - p.after.size(), p.after.size(), p.after) != 0)
            continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - p.after.size());
        if (digits.size() > 12 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            continue;
        // Only the name the pattern gives the number: f_00004.png is no frame of f_####.png.
        const long long number = std::stoll(digits);
        if (prefix + digits + p.after != fs::path(vmedia::sequenceFileName(p, number)).filename().string()) continue;
        numbers.push_back(number);
    }
    if (ec) throw ShotInputError("cannot list the folder of " + p.before + ": " + ec.message());
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

std::string paddingText(const vmedia::SequencePattern& p) {
    if (p.digits == 0) return "the number unpadded";
    return "the number in " + std::to_string(p.digits) + " digits, more only past " + std::string(size_t(p.digits), '9');
}

void checkSequenceVideo(const SequenceVideo& r, vmedia::SequencePattern& pattern) {
    std::string error;
    if (!vmedia::parseSequencePattern(r.pattern, pattern, error)) throw ShotInputError(error);
    if (!pattern.sequence) throw ShotInputError(r.pattern + " has no #### or %04d for the frame number");
    if (!vmedia::isVideoOutput(r.output))
        throw ShotInputError("output " + r.output + ": encode writes a video, .mp4, .mov or .webm");
    if (const std::string problem = vmedia::outputFormatProblem(r.output); !problem.empty()) throw ShotInputError(problem);
    if (!(r.rate > 0 && r.rate <= 1000))
        throw ShotInputError("--rate " + std::to_string(r.rate) + ": use more than 0, up to 1000");
    if (const std::string problem = vmedia::videoSettingsProblem(r.settings); !problem.empty())
        throw ShotInputError(problem);
}

// The frames from the lowest number to the highest, with no gap.
std::vector<long long> wholeSequence(const SequenceVideo& r, const vmedia::SequencePattern& pattern) {
    const std::vector<long long> numbers = framesPresent(pattern);
    if (numbers.empty())
        throw ShotInputError("no files match " + r.pattern + " (names such as " + vmedia::sequenceFileName(pattern, 1) +
                             ", " + paddingText(pattern) + ")");
    for (size_t i = 1; i < numbers.size(); ++i)
        if (numbers[i] != numbers[i - 1] + 1)
            throw ShotInputError("frame " + vmedia::sequenceFileName(pattern, numbers[i - 1] + 1) + " is missing (" +
                                 std::to_string(numbers.size()) + " frames from " + std::to_string(numbers.front()) +
                                 " to " + std::to_string(numbers.back()) + " are there)");
    return numbers;
}

}  // namespace

AssembledVideo assembleVideo(const SequenceVideo& r, const std::function<void(long long, long long)>& encoded) {
    vmedia::SequencePattern pattern;
    checkSequenceVideo(r, pattern);
    const std::vector<long long> numbers = wholeSequence(r, pattern);
    InterruptGuard guard;
    FrameFileEncoder encoder(r.output, r.rate, r.settings);
    AssembledVideo result;
    const long long total = (long long)numbers.size();
    // A frame read ahead fails in the call that comes to encode it, finish() too.
    try {
        for (size_t i = 0; i < numbers.size(); ++i) {
            if (interruptSignal()) {
                result.interrupted = true;
                return result;
            }
            encoder.add(vmedia::sequenceFileName(pattern, numbers[i]));
            if (encoded) encoded(encoder.encoded(), total);
        }
        encoder.finish();
    } catch (const vmedia::ReadError& e) {
        throw ShotError(std::string(e.what()) + "; " + r.output + " not written");
    }
    if (encoded) encoded(total, total);
    result.frames = total;
    result.width = encoder.width();
    result.height = encoder.height();
    return result;
}

std::string videoFramesPattern(const std::string& video) {
    const std::filesystem::path path(video);
    // The host tells, on a folder several machines share, whose process id it is.
    const std::filesystem::path folder = path.parent_path() / ("." + path.filename().string() + ".frames-" +
                                                               vmedia::thisHostTag() + "-" + std::to_string(long(::getpid())));
    return (folder / "f_########.frame").string();
}

namespace {

// When the folder or a frame in it last changed.
std::filesystem::file_time_type lastChange(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::file_time_type latest = std::filesystem::last_write_time(folder, ec);
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::error_code ignored;
        latest = std::max(latest, entry.last_write_time(ignored));
    }
    return latest;
}

// Whether a frames folder whose name ends in `owner` ("HOST-PID", or "PID" of
// older versions, which ran here) was left by an ended run: this machine's
// when the process has ended, another machine's once nothing in it changed for
// as long as a foreign temporary is given.
bool leftByEndedRun(const std::filesystem::path& folder, const std::string& owner) {
    const size_t dash = owner.rfind('-');
    const std::string digits = dash == std::string::npos ? owner : owner.substr(dash + 1);
    const std::string host = dash == std::string::npos ? "" : owner.substr(0, dash);
    if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    if (dash != std::string::npos && host.empty()) return false;
    if (host.empty() || host == vmedia::thisHostTag()) return !vmedia::processRuns(std::atol(digits.c_str()));
    return std::filesystem::file_time_type::clock::now() - lastChange(folder) >
           std::chrono::minutes(vmedia::kForeignTemporaryMinutes);
}

// What runs of the same video that were killed left beside it: the video's
// temporary and the folders of their frames.
void removeStaleParts(const std::string& video) {
    const std::filesystem::path path(video);
    const std::string folder = path.parent_path().empty() ? "." : path.parent_path().string();
    vmedia::removeStaleTemporaries(folder, {path.filename().string()});
    const std::string prefix = "." + path.filename().string() + ".frames-";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        if (leftByEndedRun(entry.path(), name.substr(prefix.size()))) {
            std::error_code ignored;
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }
}

}  // namespace

VideoAssembly::VideoAssembly(const ShotPlan& plan)
    : plan_(plan),
      folder_(std::filesystem::path(outputName(plan.output, 0)).parent_path().string()),
      order_(plan.frames.size(), [this](long long, std::string&& path) { encoder_.add(path, true); }),
      encoder_(plan.video, plan.videoRate, plan.videoSettings) {
    for (size_t i = 0; i < plan.frames.size(); ++i) positions_[plan.frames[i]] = (long long)i;
    removeStaleParts(plan.video);
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) throw ShotInputError("cannot make the folder " + folder_ + " for the frames of " + plan.video + ": " + ec.message());
}

VideoAssembly::~VideoAssembly() {
    encoder_.abandon();  // an unfinished video removes itself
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
        // The encoder's last frames are encoded while the renderers end.
        if (order_.next() == (long long)plan_.frames.size()) encoder_.complete();
    } catch (const std::exception& e) {
        problem_ = e.what();
    }
}

long long VideoAssembly::encoded() const { return encoder_.encoded(); }

std::string VideoAssembly::finish() {
    if (!problem_.empty()) return problem_;
    if (order_.next() != (long long)plan_.frames.size() || encoder_.encoded() == 0)
        return "only " + std::to_string(order_.next()) + " of " + std::to_string(plan_.frames.size()) +
               " frames were rendered";
    try {
        encoder_.finish();
    } catch (const std::exception& e) {
        problem_ = e.what();
    }
    return problem_;
}

}  // namespace vshot
