/*
 * Builds argument vectors for the Slurm client tools, runs them and parses their text output into
 * job ids, TaskState maps and node lists. Submitting, releasing and cancelling go through
 * runChecked, which turns a nonzero exit status into FarmError. The queries call runCommand
 * directly and mostly answer a failure with another tool or an empty result. Both task maps are
 * keyed by "JOB" or "JOB_K", and array ranges are expanded so that tasks reported as one record
 * get a key each.
 */
#include "farm/slurm.h"

#include <regex>
#include <sstream>

#include "farm/farm_error.h"
#include "farm/command_run.h"

namespace vfarm {

namespace {

// Cuts only at the end; leading blanks stay.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) text.pop_back();
    return text;
}

std::string joined(const std::vector<std::string>& items, const char* separator) {
    std::string text;
    for (const std::string& s : items) text += (text.empty() ? "" : separator) + s;
    return text;
}

// The error text comes from standard error, or from standard output when the tool left standard
// error empty. argv[0] names the tool in the message, so argv must not be empty.
CommandResult runChecked(const std::vector<std::string>& argv, const std::string& input = "") {
    CommandResult r = runCommand(argv, input);
    if (r.status != 0)
        throw FarmError(argv[0] + " failed (exit status " + std::to_string(r.status) +
                                  "): " + trimmed(r.err.empty() ? r.out : r.err));
    return r;
}

// Blank lines are dropped, so a tool that prints nothing gives an empty vector.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!trimmed(line).empty()) out.push_back(trimmed(line));
    return out;
}

// An empty field in the middle is kept, but getline gives none after a trailing separator:
// "7|PENDING|" has two fields, not three. Callers therefore check the size before they read the
// last column.
std::vector<std::string> fields(const std::string& line, char separator) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator)) out.push_back(field);
    return out;
}

// "123_[0-3,5%2]" or "123_[4]": the ids of the pending tasks not yet split off.
std::vector<std::string> expandPendingArray(const std::string& id) {
    const size_t open = id.find("_[");
    // Plain jobs and tasks already split off come back as they are.
    if (open == std::string::npos || id.back() != ']') return {id};
    const std::string base = id.substr(0, open);
    // For "123_[0-3,5%2]" open is 3, so 7 characters from position 5 give "0-3,5%2". Cutting at
    // '%' drops the limit on tasks running at once, and the parts "0-3" and "5" give 123_0 to
    // 123_3 and 123_5.
    std::string ranges = id.substr(open + 2, id.size() - open - 3);
    ranges = ranges.substr(0, ranges.find('%'));
    std::vector<std::string> out;
    for (const std::string& part : fields(ranges, ',')) {
        const size_t dash = part.find('-');
        const int from = std::stoi(part.substr(0, dash));
        const int to = dash == std::string::npos ? from : std::stoi(part.substr(dash + 1));
        for (int k = from; k <= to; ++k) out.push_back(base + "_" + std::to_string(k));
    }
    return out;
}

// `scontrol show job -o` values: KEY=VALUE pairs split where the next key starts.
std::map<std::string, std::string> controlFields(const std::string& line) {
    // A key counts only at the start of the line or after a space, so a value may hold spaces as
    // long as none of its words looks like KEY=.
    static const std::regex pair("(?:^| )([A-Za-z:/]+)=");
    std::map<std::string, std::string> out;
    std::vector<std::pair<std::string, size_t>> keys;
    for (auto it = std::sregex_iterator(line.begin(), line.end(), pair); it != std::sregex_iterator(); ++it)
        keys.emplace_back((*it)[1].str(), size_t(it->position(0) + it->length(0)));
    for (size_t i = 0; i < keys.size(); ++i) {
        // A value ends before the space that precedes the next key; the 2 stands for that space
        // and the '='. In "JobId=7 JobState=FAILED" the values start at 6 and 17, so the first
        // ends at 17 - 8 - 2 = 7 and is "7".
        const size_t end = i + 1 < keys.size() ? keys[i + 1].second - keys[i + 1].first.size() - 2 : line.size();
        out[keys[i].first] = line.substr(keys[i].second, end >= keys[i].second ? end - keys[i].second : 0);
    }
    return out;
}

}  // namespace

namespace {

std::string submitted(const std::vector<std::string>& argv, const std::string& script) {
    const CommandResult r = runChecked(argv, script);
    // With --parsable, sbatch may print "ID;CLUSTER"; only the part before ';' is the id. Anything
    // but digits there is refused, so that no stray message is passed on as a job id.
    const std::string id = trimmed(r.out).substr(0, trimmed(r.out).find(';'));
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos)
        throw FarmError("sbatch gave no job id: " + trimmed(r.out));
    return id;
}

}  // namespace

std::string submitBatch(const std::vector<std::string>& options, const std::string& script) {
    std::vector<std::string> argv{"sbatch", "--parsable"};
    argv.insert(argv.end(), options.begin(), options.end());
    return submitted(argv, script);
}

std::string submitBatchFile(const std::vector<std::string>& options, const std::string& scriptFile,
                            const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"sbatch", "--parsable"};
    argv.insert(argv.end(), options.begin(), options.end());
    // sbatch hands whatever follows the script file to the script, so its own options must come
    // before it.
    argv.push_back(scriptFile);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return submitted(argv, "");
}

std::map<std::string, TaskState> queuedTasks(const std::vector<std::string>& jobs) {
    std::map<std::string, TaskState> out;
    if (jobs.empty()) return out;
    // -r asks for one line per array task and -h leaves out the header, which would otherwise be
    // parsed as a task.
    const CommandResult r = runCommand({"squeue", "-h", "-r", "-j", joined(jobs, ","), "-o", "%i|%T|%N"});
    if (r.status != 0) return out;  // jobs it has forgotten make it fail
    for (const std::string& line : lines(r.out)) {
        const std::vector<std::string> f = fields(line, '|');
        if (f.size() < 2) continue;
        // A task still in the queue has no exit code yet, and one without a node may lack the
        // third field.
        for (const std::string& id : expandPendingArray(f[0])) out[id] = TaskState{f[1], "", f.size() > 2 ? f[2] : ""};
    }
    return out;
}

std::map<std::string, TaskState> endedTasks(const std::vector<std::string>& jobs) {
    std::map<std::string, TaskState> out;
    if (jobs.empty()) return out;
    const CommandResult acct =
        runCommand({"sacct", "-n", "-P", "-X", "-j", joined(jobs, ","), "-o", "JobID,State,ExitCode,NodeList"});
    // Accounting counts only if sacct succeeds without reporting "disabled". When it yields no
    // usable record, control falls through to scontrol below.
    if (acct.status == 0 && acct.err.find("disabled") == std::string::npos) {
        for (const std::string& line : lines(acct.out)) {
            const std::vector<std::string> f = fields(line, '|');
            if (f.size() < 3) continue;
            // "CANCELLED by 0" is CANCELLED
            const std::string node = f.size() > 3 && f[3] != "None assigned" ? f[3] : "";
            // The state is copied without filtering, so it need not be a final one.
            out[f[0]] = TaskState{f[1].substr(0, f[1].find(' ')), f[2], node};
        }
        if (!out.empty()) return out;
    }
    // Jobs are asked for one at a time, so one the controller has forgotten loses only its own
    // records.
    for (const std::string& job : jobs) {
        const CommandResult r = runCommand({"scontrol", "show", "job", "-o", job});
        if (r.status != 0) continue;
        for (const std::string& line : lines(r.out)) {
            // Not const, because operator[] adds a missing key with an empty value; absent fields
            // thus read as "".
            std::map<std::string, std::string> f = controlFields(line);
            const std::string node = f["NodeList"] == "(null)" ? "" : f["NodeList"];
            const TaskState state{f["JobState"], f["ExitCode"], node};
            // Without both array fields it is a plain job, keyed by its own id.
            if (f["ArrayJobId"].empty() || f["ArrayTaskId"].empty()) {
                out[f["JobId"]] = state;
                continue;
            }
            // Tasks that never ran stay together as one record ("0-3").
            for (const std::string& id : expandPendingArray(f["ArrayJobId"] + "_[" + f["ArrayTaskId"] + "]"))
                out[id] = state;
        }
    }
    return out;
}

std::string jobWorkDir(const std::string& job) {
    // The controller is asked first, then accounting. An unknown job gives "", but any other
    // scontrol failure throws if accounting has no absolute path to offer either.
    const CommandResult r = runCommand({"scontrol", "show", "job", "-o", job});
    if (r.status == 0)
        for (const std::string& line : lines(r.out)) {
            const std::string dir = controlFields(line)["WorkDir"];
            if (!dir.empty()) return dir;
        }
    const CommandResult acct = runCommand({"sacct", "-n", "-P", "-X", "-j", job, "-o", "WorkDir"});
    if (acct.status == 0)
        for (const std::string& line : lines(acct.out))
            if (!line.empty() && line[0] == '/') return line;
    if (r.status != 0 && r.err.find("Invalid job id") == std::string::npos)
        throw FarmError("cannot ask the scheduler about job " + job + ": " + trimmed(r.err));
    return "";
}

std::vector<std::string> deadNodes() {
    std::vector<std::string> out;
    const CommandResult r = runCommand({"sinfo", "-h", "-N", "-o", "%N|%T"});
    // A failing sinfo looks the same to the caller as a farm without dead nodes.
    if (r.status != 0) return out;
    for (const std::string& line : lines(r.out)) {
        const std::vector<std::string> f = fields(line, '|');
        if (f.size() < 2) continue;
        // "down", "down*", "idle*" (not responding), "drained*"
        if (f[1].find("down") != std::string::npos || f[1].back() == '*') out.push_back(f[0]);
    }
    return out;
}

void releaseJob(const std::string& job) { runChecked({"scontrol", "release", job}); }

void cancelJobs(const std::vector<std::string>& jobs) {
    std::vector<std::string> argv{"scancel"};
    argv.insert(argv.end(), jobs.begin(), jobs.end());
    runChecked(argv);
}

}  // namespace vfarm
