#include "farm/job_scripts.h"

#include "farm/shell_quote.h"

namespace vfarm {

namespace {

std::string header(const JobRecord& r, const std::string& what) {
    return "#!/bin/bash\n# voxtera farm, shot " + r.name + ": " + what + "\nset -u\nvoxtera=" + shellQuoted(r.voxtera) +
           "\nplugin=" + shellQuoted(r.plugin) + "\n";
}

}  // namespace

std::string chunkScript(const JobRecord& r) {
    std::string s = header(r, "array task K renders chunk K of the frames.");
    s += "case \"${SLURM_ARRAY_TASK_ID:-}\" in\n";
    for (const Chunk& c : r.chunks) s += "  " + std::to_string(c.index) + ") frames=" + shellQuoted(c.range) + " ;;\n";
    s += "  *) echo \"voxtera farm: this job has no chunk ${SLURM_ARRAY_TASK_ID:-}\" >&2; exit 2 ;;\nesac\n";
    s += "echo \"voxtera farm: chunk $SLURM_ARRAY_TASK_ID (frames $frames) on $(hostname) from $(date -u +%FT%TZ)\"\n";
    std::string output = shellQuoted(r.output);
    if (!r.video.empty()) {
        // The frames of a video go into the job folder, named after the first array
        // job; a resumed chunk is given the folder as its argument.
        const std::string farmFolder = r.folder.substr(0, r.folder.rfind('/'));
        s += "folder=${1:-" + shellQuoted(farmFolder + "/" + r.name + "-") + "$SLURM_ARRAY_JOB_ID}\n";
        output = "\"$folder\"/frames/f_####.png";
    }
    s += "\"$voxtera\" --plugin \"$plugin\" farm check-plugin --expect " + std::to_string(r.pluginVersion) + " || exit 3\n";
    s += "exec \"$voxtera\" --plugin \"$plugin\" render " + shellQuoted(r.composition) + " -o " + output +
         " --frames \"$frames\" --skip-existing --jobs " + std::to_string(r.cpusPerTask) + " --downsample " +
         std::to_string(r.downsample);
    if (r.background) s += " --background " + shellQuoted(*r.background);
    if (r.premultiplied) s += " --premultiplied";
    return s + "\n";
}

std::string finisherScript(const JobRecord& r) {
    return header(r, "checks every frame and writes the report.") + "exec \"$voxtera\" --plugin \"$plugin\" farm finish " +
           shellQuoted(r.folder) + "\n";
}

}  // namespace vfarm
