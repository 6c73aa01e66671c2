/*
 * Keeps a farm job on disk as job.json and finds its folder again from a path or a scheduler id.
 * Saving and loading mirror each other key by key, so a field added to one side has to be added to
 * the other. The folder itself is not stored: loading takes it from where the file was found.
 * Frames are cut into chunks whose index, list and range text stay together in the record, and
 * submissions refer to chunks by that index.
 */
#include "farm/job_record.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "farm/farm_error.h"
#include "farm/record_check.h"
#include "farm/slurm.h"
#include "media/atomic_file.h"

namespace vfarm {

using nlohmann::json;

// The step comes from the first two frames alone, so the list must be evenly spaced and ascending:
// {10, 12, 14} gives "10-14x2", while {1, 2, 5} would give "1-5" and name frames that are not in
// it. One frame gives just its number, an empty list an empty text.
std::string rangeText(const std::vector<int>& frames) {
    if (frames.empty()) return "";
    if (frames.size() == 1) return std::to_string(frames[0]);
    const int step = frames[1] - frames[0];
    std::string text = std::to_string(frames.front()) + "-" + std::to_string(frames.back());
    return step == 1 ? text : text + "x" + std::to_string(step);
}

// `size` must be above zero, as the loop advances by it. 25 frames with size 10 give chunks 0, 1
// and 2 of 10, 10 and 5 frames; no frames give no chunks.
std::vector<Chunk> splitIntoChunks(const std::vector<int>& frames, int size) {
    std::vector<Chunk> chunks;
    for (size_t start = 0; start < frames.size(); start += size_t(size)) {
        Chunk c;
        c.index = int(chunks.size());
        // The end is capped at the list's length for a short last chunk: with 25 frames and size
        // 10, the one starting at 20 ends at 25, not 30.
        c.frames.assign(frames.begin() + long(start), frames.begin() + long(std::min(frames.size(), start + size_t(size))));
        c.range = rangeText(c.frames);
        chunks.push_back(std::move(c));
    }
    return chunks;
}

std::string recordPath(const std::string& folder) { return folder + "/job.json"; }

void saveRecord(const JobRecord& r) {
    json chunks = json::array(), submissions = json::array();
    for (const Chunk& c : r.chunks) chunks.push_back({{"index", c.index}, {"range", c.range}, {"frames", c.frames}});
    for (const Submission& s : r.submissions)
        submissions.push_back(
            {{"arrayJob", s.arrayJob}, {"finisherJob", s.finisherJob}, {"chunks", s.chunks}, {"at", s.at}});
    // An unset background is written as null rather than left out, because loading requires the
    // key and reads null as "none".
    const json j = {{"name", r.name},
                    {"id", r.id},
                    {"composition", r.shot.composition},
                    {"output", r.shot.output},
                    {"video", r.video},
                    {"rate", r.rate},
                    {"voxtera", r.voxtera},
                    {"plugin", r.plugin},
                    {"pluginVersion", r.pluginVersion},
                    {"downsample", r.shot.downsample},
                    {"premultiplied", r.shot.premultiplied},
                    {"background", r.shot.background ? json(*r.shot.background) : json(nullptr)},
                    {"pngCompression", r.shot.pngCompression},
                    {"crf", r.shot.crf},
                    {"preset", r.shot.preset},
                    {"strict", r.shot.strict},
                    {"settings", r.shot.settings},
                    {"sets", r.shot.sets},
                    {"fit", r.shot.fit},
                    {"cpusPerTask", r.cpusPerTask},
                    {"requeue", r.requeue},
                    {"partition", r.partition},
                    {"time", r.timeLimit},
                    {"sbatchArgs", r.sbatchArgs},
                    {"chunks", chunks},
                    {"submissions", submissions}};
    const std::string text = j.dump(2) + "\n";
    vmedia::writeFileAtomically(recordPath(r.folder), std::vector<uint8_t>(text.begin(), text.end()));
}

// Keys read with at() are required, those read with value() fall back to a default. A missing
// required key, a value of the wrong type and text that is not JSON all throw a json::exception,
// which becomes a FarmInputError naming the file.
JobRecord loadRecord(const std::string& folder) {
    const std::string path = recordPath(folder);
    std::ifstream in(path);
    if (!in) throw FarmInputError("no farm job in " + folder + " (" + path + " cannot be read)");
    try {
        const json j = json::parse(in);
        JobRecord r;
        r.folder = std::filesystem::absolute(folder).lexically_normal().string();
        // A folder given as "jobs/x-12/" keeps its last slash through lexically_normal. It has to
        // go, since chunkScript cuts the folder at its last slash to get the parent.
        if (!r.folder.empty() && r.folder.back() == '/') r.folder.pop_back();
        r.name = j.at("name").get<std::string>();
        r.id = j.at("id").get<std::string>();
        r.shot.composition = j.at("composition").get<std::string>();
        r.shot.output = j.at("output").get<std::string>();
        r.video = j.value("video", std::string());
        r.rate = j.value("rate", 0.0);
        r.voxtera = j.at("voxtera").get<std::string>();
        r.plugin = j.at("plugin").get<std::string>();
        r.pluginVersion = j.at("pluginVersion").get<long>();
        r.shot.downsample = j.at("downsample").get<int>();
        r.shot.premultiplied = j.at("premultiplied").get<bool>();
        if (!j.at("background").is_null()) r.shot.background = j.at("background").get<std::string>();
        // Records written before these options reached the farm hold none: the defaults.
        r.shot.pngCompression = j.value("pngCompression", r.shot.pngCompression);
        r.shot.crf = j.value("crf", r.shot.crf);
        r.shot.preset = j.value("preset", r.shot.preset);
        r.shot.strict = j.value("strict", r.shot.strict);
        r.shot.settings = j.value("settings", r.shot.settings);
        r.shot.sets = j.value("sets", r.shot.sets);
        r.shot.fit = j.value("fit", r.shot.fit);
        r.cpusPerTask = j.at("cpusPerTask").get<int>();
        r.requeue = j.value("requeue", false);  // jobs of older versions were not requeued
        r.partition = j.at("partition").get<std::string>();
        r.timeLimit = j.at("time").get<std::string>();
        r.sbatchArgs = j.at("sbatchArgs").get<std::vector<std::string>>();
        for (const json& c : j.at("chunks"))
            r.chunks.push_back(
                Chunk{c.at("index").get<int>(), c.at("frames").get<std::vector<int>>(), c.at("range").get<std::string>()});
        for (const json& s : j.at("submissions"))
            r.submissions.push_back(Submission{s.at("arrayJob").get<std::string>(), s.at("finisherJob").get<std::string>(),
                                               s.at("chunks").get<std::vector<int>>(), s.at("at").get<double>()});
        // Runs last, when each field has its value, and gets the path of the file the values came
        // from.
        checkRecord(r, path);
        return r;
    } catch (const json::exception& e) {
        throw FarmInputError(path + ": not a farm job record: " + e.what());
    }
}

// A path holding job.json wins over an id, so a folder named only with digits is still found as a
// folder. It is returned as given; loadRecord makes it absolute. The scheduler is asked only for
// text made of digits alone.
std::string findJobFolder(const std::string& job) {
    struct stat st {};
    if (::stat(recordPath(job).c_str(), &st) == 0) return job;
    const bool number = !job.empty() && job.find_first_not_of("0123456789") == std::string::npos;
    if (!number)
        throw FarmInputError(job + ": neither a farm job folder (holding job.json) nor a job id");
    // Every job of a farm folder runs in the folder beside the output, as <name>-<id>.
    const std::string workDir = jobWorkDir(job);
    if (workDir.empty())
        throw FarmInputError("job " + job + " is not known to the scheduler any more; give its folder " +
                             "(OUT/.voxtera-farm/NAME-" + job + ")");
    std::error_code ec;
    // With `ec`, a work folder that cannot be opened gives an empty loop instead of an exception,
    // and the search goes on to the checks below.
    for (const auto& entry : std::filesystem::directory_iterator(workDir, ec)) {
        const std::string name = entry.path().filename().string();
        const std::string suffix = "-" + job;
        // The dash is part of the suffix, so job 45 matches "shot-45" but not "shot-145". The size
        // test asks for at least one character of name before it.
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            ::stat(recordPath(entry.path().string()).c_str(), &st) == 0)
            return entry.path().string();
    }
    // A resumed chunk's job: its folder is the work folder itself.
    if (::stat(recordPath(workDir).c_str(), &st) == 0) return workDir;
    throw FarmInputError("job " + job + " ran in " + workDir + ", which holds no farm job folder for it");
}

// Searches from the back, so a chunk held by the first and the third submission yields the third.
// The pointer leads into `record.submissions` and holds only while the record lives and that list
// is not changed.
const Submission* latestSubmissionOf(const JobRecord& record, int index) {
    for (auto s = record.submissions.rbegin(); s != record.submissions.rend(); ++s)
        for (int c : s->chunks)
            if (c == index) return &*s;
    return nullptr;
}

}  // namespace vfarm
