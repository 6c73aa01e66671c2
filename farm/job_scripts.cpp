#include "farm/job_scripts.h"

#include <cstdio>

#include "farm/record_check.h"
#include "farm/shell_quote.h"

namespace vfarm {

namespace {

// The script's own variables, written unquoted so the shell expands them; no
// checked value of a shot is either word (paths are absolute, colours and
// presets are names).
const std::string kFramesWord = "$frames";
const std::string kOutputWord = "$output";

// "24" or "29.97": the rate as `encode --rate` takes it.
std::string rateText(double rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", rate);
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string header(const JobRecord& r, const std::string& what) {
    // The name is checked; a comment still takes no line break of it.
    return "#!/bin/bash\n# voxtera farm, shot " + escaped(r.name) + ": " + what + "\nset -u\nvoxtera=" + shellQuoted(r.voxtera) +
           "\nplugin=" + shellQuoted(r.plugin) + "\n";
}

}  // namespace

vshot::ShotRequest taskRequest(const JobRecord& r) {
    vshot::ShotRequest shot = r.shot;
    shot.output = r.video.empty() ? r.shot.output : kOutputWord;
    shot.frames = kFramesWord;
    shot.skipExisting = true;
    shot.jobs = r.cpusPerTask;
    // A video's --crf and --preset are the finisher's, which encodes the frames.
    const vshot::ShotRequest defaults;
    shot.crf = defaults.crf;
    shot.preset = defaults.preset;
    return shot;
}

std::string chunkScript(const JobRecord& r) {
    std::string s = header(r, "array task K renders chunk K of the frames.");
    s += "case \"${SLURM_ARRAY_TASK_ID:-}\" in\n";
    for (const Chunk& c : r.chunks) s += "  " + std::to_string(c.index) + ") frames=" + shellQuoted(c.range) + " ;;\n";
    s += "  *) echo \"voxtera farm: this job has no chunk ${SLURM_ARRAY_TASK_ID:-}\" >&2; exit 2 ;;\nesac\n";
    s += "echo \"voxtera farm: chunk $SLURM_ARRAY_TASK_ID (frames $frames) on $(hostname) from $(date -u +%FT%TZ)\"\n";
    if (!r.video.empty()) {
        // The frames of a video go into the job folder, named after the first array
        // job; a resumed chunk is given the folder as its argument.
        const std::string farmFolder = r.folder.substr(0, r.folder.rfind('/'));
        s += "folder=${1:-" + shellQuoted(farmFolder + "/" + r.name + "-") + "$SLURM_ARRAY_JOB_ID}\n";
        s += "output=\"$folder\"/frames/f_####.png\n";
    }
    s += "\"$voxtera\" --plugin \"$plugin\" farm check-plugin --expect " + std::to_string(r.pluginVersion) + " || exit 3\n";
    s += "exec \"$voxtera\" --plugin \"$plugin\" render";
    for (const std::string& word : taskRequest(r).toArgs())
        s += " " + (word == kFramesWord || word == kOutputWord ? "\"" + word + "\"" : shellQuoted(word));
    return s + "\n";
}

std::vector<std::string> encodeArgs(const JobRecord& r) {
    return {"encode", r.shot.output, "-o", r.video, "--rate", rateText(r.rate), "--crf", std::to_string(r.shot.crf),
            "--preset", r.shot.preset};
}

std::string finisherScript(const JobRecord& r) {
    return header(r, "checks every frame and writes the report.") + "exec \"$voxtera\" --plugin \"$plugin\" farm finish " +
           shellQuoted(r.folder) + "\n";
}

}  // namespace vfarm
